/*
 * Handles Next after scoring: at stepNo 61 to 68 each press shows and logs one pole, and at 69 the
 * press resets to the start screen and stepNo 1.
 */
#include "flow/walkthrough.h"

#include "flow/state.h"
#include "flow/windowops.h"
#include "results/resultlog.h"

namespace {

void ShowStage(WindowOps &w, int stage)
{
    // Stages 1 to 8 are dichotomies 0 to 7, and the result's flag picks which of the two poles is
    // shown.
    const int k = stage - 1;
    const int slot = PoleSlot(k, DichotomyFlag(testResult, k));
    w.SetCaption(poleTitle[slot]);
    w.AddMemoLine(poleText[slot]);
    LogLine(u"");
    LogLine(poleTitle[slot]);
    LogLine(poleText[slot]);
}

void ResetToStart(WindowOps &w)
{
    stepNo = 1;
    w.SetVisible(Control::Button2, false);
    w.SetVisible(Control::Button1, true);
    w.SetVisible(Control::Button4, true);
    w.SetLabelCaption(1, QStringLiteral("debug info"));
    w.SetCaption(QStringLiteral("Тест по соционике:  определение типа личности."));
    w.SetMemoHeight(60);
    w.SetVisible(Control::LabeledEdit1, true);
    w.Repaint();
    w.SetMemoText(QStringLiteral("Старт - запустить тест ещё раз."));
    scaleSum.fill(0);
    w.SetProgress(0);
    LogLine(u"");
    LogLine(QString::fromLatin1(HomePage));
}

} // namespace

void WalkThroughPress(WindowOps &w)
{
    const int s = stepNo;
    // stepNo is advanced before dispatching, so ResetToStart's stepNo = 1 overrides it; swapping
    // the order would leave stepNo at 70.
    stepNo = s + 1;
    w.ClearMemo();
    w.BeginMemoUpdate();
    if (s >= ResultStep && s < ResetStep)
        ShowStage(w, s - QuestionCount);
    else if (s == ResetStep)
        ResetToStart(w);
    w.EndMemoUpdate();
}
