/*
 * Moves through the questions with stepNo as the cursor: ShowQuestion renders question stepNo,
 * Next stores the checked answer and advances, and Back only steps back. Once stepNo passes 60,
 * Next is handed to the walk-through.
 */
#include "flow/navigation.h"

#include "flow/scoring.h"
#include "flow/state.h"
#include "flow/walkthrough.h"
#include "flow/windowops.h"

QString AnswerListHeader()
{
    return QStringLiteral("ОТВЕТЫ: (всего %1)").arg(QuestionCount);
}

QString AnswerListLine(int n)
{
    // A list line shows only the first answer and its score.
    return quests[n].answer1 + QLatin1Char(' ') + QString::number(quests[n].score1);
}

void ShowQuestion(WindowOps &w)
{
    w.SetCaption(QStringLiteral("Тест по соционике:  определение типа личности. (%1/%2)").arg(stepNo).arg(QuestionCount));
    const Tquest &q = quests[stepNo];
    w.SetGroupCaption(q.question);
    w.SetAnswerCaption(1, q.answer1);
    w.SetAnswerCaption(2, q.answer2);
    // An unanswered question still has answers false, so the second answer is preselected.
    const int chosen = answers[stepNo] ? 1 : 2;
    w.CheckAnswer(chosen);
    w.FocusAnswer(chosen);
    w.SetProgress(stepNo);
}

void StartTest(WindowOps &w)
{
    w.SetVisible(Control::Memo1, false);
    w.SetVisible(Control::LabeledEdit1, false);
    w.SetVisible(Control::RadioGroup1, true);
    w.SetVisible(Control::RadioButton1, true);
    w.SetVisible(Control::RadioButton2, true);
    w.SetVisible(Control::Button4, false);
    w.SetVisible(Control::Button1, false);
    w.SetVisible(Control::Button2, true);
    w.SetVisible(Control::Button3, true);
    ShowQuestion(w);
}

void NextPress(WindowOps &w)
{
    if (stepNo > QuestionCount) {
        WalkThroughPress(w);
        return;
    }
    const bool first = w.AnswerChecked(1);
    // The answer is stored before the check for question 60, so the last answer counts in
    // ScoreTest.
    answers[stepNo] = first;
    w.SetListChecked(stepNo, first);
    if (stepNo == QuestionCount) {
        ScoreTest(w);
        return;
    }
    ++stepNo;
    ShowQuestion(w);
}

void BackPress(WindowOps &w)
{
    // The choice shown for the current question is not stored when going back.
    if (stepNo <= 1)
        return;
    --stepNo;
    ShowQuestion(w);
}
