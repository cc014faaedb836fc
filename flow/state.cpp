/*
 * Shared test state starts at question 1, with all answers false and all sums zero.
 */
#include "flow/state.h"

qint32 stepNo = 1;
std::array<bool, QuestionCount + 1> answers{};
std::array<qint32, ScaleCount + 1> scaleSum{};
TResult testResult;
QString resultLine;
