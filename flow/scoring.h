#pragma once
// Scoring: the four scale sums, the type, the result screen and the head of the result log.

#include <QDateTime>
#include <QLocale>
#include <QString>

class WindowOps;

// The log's date line value: short date, then the long time unless it is exactly midnight.
QString TestDateText(const QDateTime &when, const QLocale &locale);

void ScoreTest(WindowOps &w);
