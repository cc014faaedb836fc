#pragma once
// The questionnaire: sixty two-choice questions in four blocks of fifteen, one block per basic
// dichotomy. Filled once while the main window is created and read-only afterwards.

#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

inline constexpr int QuestionCount = 60;
inline constexpr int ScaleLength = 15;

struct Tquest {
    QString question;
    QString answer1;
    qint32 score1 = 0;
    QString answer2;
    qint32 score2 = 0;
};

// Indexed from 1 to QuestionCount; element 0 is never used.
extern std::array<Tquest, QuestionCount + 1> quests;

// The bank as it is built into the program: UTF-8 texts, row n - 1 is question n.
struct QuestionRow {
    const char *question;
    const char *answer1;
    qint32 score1;
    const char *answer2;
    qint32 score2;
};
extern const std::array<QuestionRow, QuestionCount> questionBank;

// Fills quests[1..60] in order; questionLoaded(n) runs right after question n is filled,
// so that the answer list gains its line for n before question n + 1 exists.
void LoadQuestions(const std::function<void(int n)> &questionLoaded);
