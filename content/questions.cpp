/*
 * Copies the UTF-8 question bank into quests[1..60], calling the callback after each question.
 */
#include "content/questions.h"

std::array<Tquest, QuestionCount + 1> quests;

void LoadQuestions(const std::function<void(int n)> &questionLoaded)
{
    for (int n = 1; n <= QuestionCount; ++n) {
        // Row n - 1 of the bank is question n, because quests leaves element 0 unused.
        const QuestionRow &row = questionBank[n - 1];
        quests[n] = Tquest{QString::fromUtf8(row.question), QString::fromUtf8(row.answer1), row.score1,
                           QString::fromUtf8(row.answer2), row.score2};
        questionLoaded(n);
    }
}
