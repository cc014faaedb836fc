// The texts of tools/velundra.sh: one file per type, holding what the full save of that type's test writes,
// in UTF-8 instead of Windows-1251.

#include "content/typology.h"
#include "results/cp1251.h"
#include "tests/support/driver.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

} // namespace

TEST(TypeTexts, eachTypesFileIsItsFullSavedResultInUtf8)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess tool;
    tool.start(QStringLiteral(VELUNDRA_TEXTS_TOOL), {out.path()});
    ASSERT_TRUE(tool.waitForFinished(-1));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    LoadTypology();
    QStringList expected;
    for (int row = 1; row <= TypeCount; ++row)
        expected << typeTable[row].typeName + QStringLiteral(".txt");
    expected.sort();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), expected);

    for (int row = 1; row <= TypeCount; ++row) {
        const QString name = typeTable[row].typeName;
        const QByteArray bytes = ReadFile(QDir(out.path()).filePath(name + QStringLiteral(".txt")));
        const QByteArrayList lines = LogLines(bytes);
        ASSERT_EQ(lines.size(), 31) << S(name);
        EXPECT_EQ(QString::fromUtf8(lines[2]), QStringLiteral("Тип личности: ") + name);
    }

    // The golden file holds what the window logs and saves for this type under an empty name.
    const QString hugo = QString::fromUtf8(ReadFile(QDir(out.path()).filePath(QStringLiteral("Гюго.txt"))));
    EXPECT_EQ(MaskDate(ToCp1251(hugo)), GoldenFile(QStringLiteral("log_hugo_empty_name.txt"))) << S(hugo);
}
