#pragma once
// The names that open the diagnostic panel. They live in the program's settings
// (organisation and application "Velundra", key AccessNames) so that they are not part of the binary's
// behaviour alone and can be changed without a new build.

#include <QStringList>

inline constexpr char AccessNamesKey[] = "diagnostics/accessNames";

QStringList DefaultAccessNames();
// The configured names, or the defaults when none are set.
QStringList AccessNames();
