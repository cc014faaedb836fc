#pragma once
// Start, Next and Back while the questions are shown, and the answer list that mirrors the answers.

class WindowOps;
class QString;

QString AnswerListHeader();
QString AnswerListLine(int n);

// Puts question stepNo on the screen.
void ShowQuestion(WindowOps &w);
void StartTest(WindowOps &w);
// Next: stores the answer and moves on; on question 60 scores the test; later walks through the result.
void NextPress(WindowOps &w);
void BackPress(WindowOps &w);
