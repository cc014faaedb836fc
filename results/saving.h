#pragma once
// Saving the result of the latest test: the whole log, or its first five lines.

#include <QByteArray>
#include <QString>

class WindowOps;

inline constexpr char TempFileName[] = "velundra.tmp";
// The longest file name, in bytes, that the file systems in use take.
inline constexpr int MaxFileNameBytes = 255;

enum class ResultKind { Full = 1, Short = 2 };

// Writes the bytes of a log to target: all of them, or its first five lines, while a copy of the log lies
// at tempPath (none when that is empty). Returns the message for the user when it fails, an unknown kind
// included, otherwise an empty text.
QString WriteResult(const QByteArray &log, const QString &tempPath, const QString &target, int filterIndex);

// The result button: saves this test's result through the dialog, then empties the log and hides the
// button. A save that fails leaves both as they were, so that the user can try again.
void SaveResults(WindowOps &w);
