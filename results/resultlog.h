#pragma once
// The result log "velundra.log": the latest scored run, Windows-1251, CR LF.
// Failures are silent by design: the test must go on whatever happens to the log.

#include <QByteArray>
#include <QString>
#include <QStringView>

inline constexpr char LogFileName[] = "velundra.log";

// The folder of the log and the temporary file, with its trailing separator: beside the executable or in
// the user's state folder (results/logplace.h); empty when there is none. Tests point it elsewhere.
QString ProgramDir();
void SetProgramDir(const QString &dir);

// Fixes the log path from the program directory; touches no file.
void ComposeLogPath();
QString LogPath();
bool LogIsOpen();

// Closes an open log, then truncates or creates the file and opens it with an empty buffer; the user's
// state folder is made first when that is the log's place. When the file cannot be created, is not a
// regular file, or another process holds it, the log stays closed and the file is left as it was.
void RewriteLog();
// Appends the line with CR LF to this test's lines in memory, and to the file while the log is open.
void LogLine(QStringView text);
// Writes out the buffer and closes the file; nothing when the log is not open.
void CloseLog();

// Every byte logged since the latest RewriteLog, whether or not the file could take it: this test's
// result, which the save writes.
QByteArray LoggedBytes();

// The log closed and forgotten, as at program start: for tests that run many windows in one process.
void ResetLog();
