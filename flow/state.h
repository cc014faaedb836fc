#pragma once
// The test's unit-level state. It lives for the whole process and starts from these static values.

#include "content/questions.h"
#include "content/typology.h"

#include <QString>
#include <QtGlobal>

#include <array>

inline constexpr int PoleThreshold = 59;
inline constexpr int ScaleCount = 4;
inline constexpr int ResultStep = QuestionCount + 1;      // stepNo after scoring
inline constexpr int ResetStep = ResultStep + DichotomyCount; // stepNo of the press that resets

// The question shown (1 to 60), then the walk-through stage (61 to 69).
extern qint32 stepNo;
// Indexed 1 to 60: true when the first answer was confirmed.
extern std::array<bool, QuestionCount + 1> answers;
// Indexed 1 to 4.
extern std::array<qint32, ScaleCount + 1> scaleSum;
extern TResult testResult;
extern QString resultLine;
