#pragma once
// The names that open the diagnostic panel. They are a setting (organisation and application "Velundra",
// key diagnostics/accessNames), not a secret built into the program, so they can be changed without a
// new build; without the setting the five original names apply, in their original order.

#include <QStringList>

inline constexpr char AccessNamesKey[] = "diagnostics/accessNames";

QStringList DefaultAccessNames();
// The configured names, or the defaults when none are set.
QStringList AccessNames();
