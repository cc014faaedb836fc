#include "diag/accessnames.h"

#include <QSettings>

// The panel's access names come from QSettings, falling back to a built-in list of five when the
// key is unset.
QStringList DefaultAccessNames()
{
    return {QStringLiteral("gray walnut"), QStringLiteral("Yarema Hordiyuk"), QStringLiteral("Bohdan Vetra"),
            QStringLiteral("Irina Sokolenko"), QStringLiteral("Volodymyr Hrabko")};
}

QStringList AccessNames()
{
    const QSettings settings(QStringLiteral("Velundra"), QStringLiteral("Velundra"));
    return settings.value(QLatin1String(AccessNamesKey), DefaultAccessNames()).toStringList();
}
