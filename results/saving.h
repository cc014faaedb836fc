#pragma once
// Saving the result of the latest test: the whole log, or its first five lines.

#include <QString>

class WindowOps;

inline constexpr char TempFileName[] = "velundra.tmp";
// The longest file name, in bytes, that the file systems in use take.
inline constexpr int MaxFileNameBytes = 255;

enum class ResultKind { Full = 1, Short = 2 };

// Writes the result held in the log at logPath to target; the short result passes through tempPath,
// which is gone afterwards. Returns the message for the user when it fails, otherwise an empty text.
QString WriteResult(const QString &logPath, const QString &tempPath, const QString &target, int filterIndex);

// The result button: saves through the dialog, then empties the log and hides the button. A save that
// fails leaves both as they were, so that the user can try again.
void SaveResults(WindowOps &w);
