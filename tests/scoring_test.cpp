// Next on question 60: the four scale sums, the type, the result screen and the log's head.

#include "flow/scoring.h"
#include "flow/state.h"
#include "tests/support/driver.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <optional>
#include <ostream>

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

// How the fifteen answers of one block are chosen.
enum Block { Low, High, At59, At60 };

// Block sums with every answer the first one, and with every answer the second one.
constexpr std::array<int, 4> allFirstSums = {16, 26, 15, 17};
constexpr std::array<int, 4> allSecondSums = {103, 92, 107, 102};

// Answers of block b (0 to 3) as a bit mask, bit i set when question 15b + i + 1 takes its first answer,
// whose weights add up to target; found from the loaded question bank.
std::optional<int> MaskWithSum(int b, int target)
{
    for (int mask = 0; mask < (1 << ScaleLength); ++mask) {
        int sum = 0;
        for (int i = 0; i < ScaleLength; ++i) {
            const Tquest &q = quests[b * ScaleLength + i + 1];
            sum += (mask >> i & 1) ? q.score1 : q.score2;
        }
        if (sum == target)
            return mask;
    }
    return std::nullopt;
}

struct TypeCase {
    int row;
    const char *tag;
    const char *typeName;
    std::array<Block, 4> blocks;
    const char *line1;
    const char *line2;
};

// One answer set per type. Blocks 1 and 4 are the ones whose weights can add up to exactly 59 and to 60
// (the weights of blocks 2 and 3 give only even and only odd sums), so those carry the threshold cases.
const TypeCase typeCases[] = {
    {1, "DonQuixote", "Дон Кихот", {At60, Low, High, High}, "Иррациональный, экстраверт, интуитивный, логический.", "Статик, квестим, конструктивист, позитивист."},
    {2, "Balzac", "Бальзак", {High, High, High, High}, "Иррациональный, интраверт, интуитивный, логический.", "Динамик, деклатим, конструктивист, негативист."},
    {3, "Huxley", "Гексли", {At60, Low, High, Low}, "Иррациональный, экстраверт, интуитивный, этический.", "Статик, деклатим, эмотивист, негативист."},
    {4, "Yesenin", "Есенин", {High, High, High, At59}, "Иррациональный, интраверт, интуитивный, этический.", "Динамик, квестим, эмотивист, позитивист."},
    {5, "Zhukov", "Жуков", {At60, Low, Low, High}, "Иррациональный, экстраверт, сенсорный, логический.", "Статик, деклатим, конструктивист, негативист."},
    {6, "Gabin", "Габен", {High, High, Low, At60}, "Иррациональный, интраверт, сенсорный, логический.", "Динамик, квестим, конструктивист, позитивист."},
    {7, "Napoleon", "Наполеон", {At60, Low, Low, Low}, "Иррациональный, экстраверт, сенсорный, этический.", "Статик, квестим, эмотивист, позитивист."},
    {8, "Dumas", "Дюма", {High, High, Low, At59}, "Иррациональный, интраверт, сенсорный, этический.", "Динамик, деклатим, эмотивист, негативист."},
    {9, "JackLondon", "Дж. Лондон", {At59, Low, High, High}, "Рациональный, экстраверт, интуитивный, логический.", "Динамик, деклатим, эмотивист, позитивист."},
    {10, "Robespierre", "Робеспьер", {Low, High, High, At60}, "Рациональный, интраверт, интуитивный, логический.", "Статик, квестим, эмотивист, негативист."},
    {11, "Hamlet", "Гамлет", {At59, Low, High, Low}, "Рациональный, экстраверт, интуитивный, этический.", "Динамик, квестим, конструктивист, негативист."},
    {12, "Dostoevsky", "Достоевский", {Low, High, High, At59}, "Рациональный, интраверт, интуитивный, этический.", "Статик, деклатим, конструктивист, позитивист."},
    {13, "Stierlitz", "Штирлиц", {At59, Low, Low, High}, "Рациональный, экстраверт, сенсорный, логический.", "Динамик, квестим, эмотивист, негативист."},
    {14, "Gorky", "Горький", {Low, High, Low, At60}, "Рациональный, интраверт, сенсорный, логический.", "Статик, деклатим, эмотивист, позитивист."},
    {15, "Hugo", "Гюго", {Low, Low, Low, Low}, "Рациональный, экстраверт, сенсорный, этический.", "Динамик, деклатим, конструктивист, позитивист."},
    {16, "Dreiser", "Драйзер", {Low, High, Low, At59}, "Рациональный, интраверт, сенсорный, этический.", "Статик, квестим, конструктивист, негативист."},
};

void PrintTo(const TypeCase &c, std::ostream *os)
{
    *os << c.tag;
}

int ExpectedSum(Block how, int b)
{
    switch (how) {
    case Low: return allFirstSums[b];
    case High: return allSecondSums[b];
    case At59: return 59;
    case At60: return 60;
    }
    return -1;
}

QColor LabelColour(TForm1 &f, int number)
{
    return f.Label[number]->palette().color(QPalette::WindowText);
}

void ExpectOnlyLabelRed(TForm1 &f, int row)
{
    for (int r = 1; r <= TypeCount; ++r)
        EXPECT_EQ(S(LabelColour(f, r + 1).name()), r == row ? "#ff0000" : "#000000") << "label of row " << r;
}

void ExpectResultScreen(TForm1 &f)
{
    EXPECT_EQ(stepNo, 61);
    EXPECT_EQ(f.ProgressBar1->value(), 60);
    EXPECT_TRUE(f.Memo1->isVisible());
    EXPECT_EQ(f.Memo1->height(), 105);
    EXPECT_EQ(f.Memo1->pos(), QPoint(8, 8));
    EXPECT_TRUE(f.Button2->isVisible());
    for (QWidget *w : {static_cast<QWidget *>(f.Button3), static_cast<QWidget *>(f.RadioButton1),
                       static_cast<QWidget *>(f.RadioButton2), static_cast<QWidget *>(f.RadioGroup1),
                       static_cast<QWidget *>(f.Button1), static_cast<QWidget *>(f.Button4),
                       static_cast<QWidget *>(f.LabeledEdit1)})
        EXPECT_FALSE(w->isVisible()) << S(w->objectName());
}

class EveryType : public ::testing::TestWithParam<TypeCase> {};

} // namespace

TEST_P(EveryType, answersOnEachSideOfTheThresholdFindTheType)
{
    const TypeCase &c = GetParam();
    WindowDriver d;
    TForm1 &f = d.form();

    std::array<int, 4> masks{};
    for (int b = 0; b < 4; ++b) {
        if (c.blocks[b] == At59 || c.blocks[b] == At60) {
            const auto mask = MaskWithSum(b, c.blocks[b] == At59 ? 59 : 60);
            ASSERT_TRUE(mask) << "no answers of block " << b + 1 << " add up to the threshold";
            masks[b] = *mask;
        }
    }
    auto choice = [&](int n) {
        const int b = (n - 1) / ScaleLength;
        switch (c.blocks[b]) {
        case Low: return 1;
        case High: return 2;
        default: return (masks[b] >> ((n - 1) % ScaleLength) & 1) ? 1 : 2;
        }
    };

    d.typeName(QStringLiteral("Проверка"));
    d.answerAll(choice);

    const std::array<int, 4> sums = {ExpectedSum(c.blocks[0], 0), ExpectedSum(c.blocks[1], 1),
                                     ExpectedSum(c.blocks[2], 2), ExpectedSum(c.blocks[3], 3)};
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(scaleSum[k], sums[k - 1]) << "scale " << k;
    EXPECT_EQ(S(f.Label[1]->text()), S(QStringLiteral("%1  %2  %3  %4").arg(sums[0]).arg(sums[1]).arg(sums[2]).arg(sums[3])));
    EXPECT_EQ(S(f.Memo1->toPlainText()), std::string(c.line1) + "\n" + c.line2);
    EXPECT_EQ(f.Memo1->blockCount(), 2);
    EXPECT_EQ(S(f.windowTitle()), std::string("Результат теста - вы ") + c.typeName);
    EXPECT_EQ(S(testResult.typeName), c.typeName);
    ExpectOnlyLabelRed(f, c.row);
    ExpectResultScreen(f);

    f.close();
    const QList<QByteArray> lines = LogLines(d.logBytes());
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(S(FromCp1251(lines[2])), std::string("Тип личности: ") + c.typeName);
    EXPECT_EQ(S(FromCp1251(lines[3])), "Имя тестируемого: Проверка");
}

INSTANTIATE_TEST_SUITE_P(Scoring, EveryType, ::testing::ValuesIn(typeCases),
                         [](const ::testing::TestParamInfo<TypeCase> &info) {
                             return "row" + std::to_string(info.param.row) + "_" + info.param.tag;
                         });

TEST(Scoring, questionTwentyTwoAddsSixForItsFirstAnswer)
{
    WindowDriver d;
    d.answerAll([](int n) { return n == 22 ? 1 : 2; });
    EXPECT_EQ(scaleSum[1], 103);
    EXPECT_EQ(scaleSum[2], 92 - 2 + 6);
    EXPECT_EQ(scaleSum[3], 107);
    EXPECT_EQ(scaleSum[4], 102);
    d.walk(DichotomyCount + 1);

    // Answers of block 2 that sum to 58 with question 22's second answer: its first answer then
    // crosses the threshold, turning the extravert into an introvert.
    std::optional<int> mask;
    for (int m = 0; m < (1 << ScaleLength) && !mask; ++m) {
        if (m & (1 << (22 - 16)))
            continue;
        int sum = 0;
        for (int i = 0; i < ScaleLength; ++i)
            sum += (m >> i & 1) ? quests[16 + i].score1 : quests[16 + i].score2;
        if (sum == 58)
            mask = m;
    }
    ASSERT_TRUE(mask);
    const int flipped = *mask | (1 << (22 - 16));
    d.answerAll([&](int n) { return n >= 16 && n <= 30 && (flipped >> (n - 16) & 1) ? 1 : 2; });
    EXPECT_EQ(scaleSum[2], 62);
    EXPECT_FALSE(testResult.isExtravert);
}

TEST(Scoring, redLabelStaysThroughTheNextTestUntilItsScoring)
{
    WindowDriver d;
    TForm1 &f = d.form();
    d.completeRun(QStringLiteral("Оля"), [](int) { return 2; }); // Бальзак, row 2
    ExpectOnlyLabelRed(f, 2);

    d.clickStart();
    for (int n = 1; n < QuestionCount; ++n) {
        d.choose(1);
        d.clickNext();
    }
    d.choose(1);
    ExpectOnlyLabelRed(f, 2); // question 60 shown, not yet answered
    d.clickNext();
    EXPECT_EQ(S(testResult.typeName), "Гюго");
    ExpectOnlyLabelRed(f, 15);
}

TEST(Scoring, resultReplacesWhateverTheMemoHeld)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Оля"), [](int n) { return n % 2 ? 1 : 2; });
    ASSERT_EQ(S(d.form().Memo1->toPlainText()), "Старт - запустить тест ещё раз.");
    d.answerAll([](int) { return 2; });
    EXPECT_EQ(S(d.form().Memo1->toPlainText()), "Иррациональный, интраверт, интуитивный, логический.\n"
                                                 "Динамик, деклатим, конструктивист, негативист.");
    ExpectResultScreen(d.form());
}

TEST(Scoring, dateTextIsTheShortDateThenTheLongTimeUnlessMidnight)
{
    // The long time format names the time zone; pin it.
    qputenv("TZ", "UTC");
    tzset();
    const QLocale c = QLocale::c();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDateTime morning(QDate(2024, 3, 7), QTime(9, 5, 3));
    const QDateTime midnight(QDate(2024, 12, 31), QTime(0, 0));
    struct Case {
        const char *what;
        QLocale locale;
        QDateTime when;
        const char *expected;
    };
    const Case cases[] = {
        {"C, morning", c, morning, "7 Mar 2024 09:05:03 UTC"},
        {"C, midnight", c, midnight, "31 Dec 2024"},
        {"ru_RU, morning", ru, morning, "07.03.2024 09:05:03 UTC"},
        {"ru_RU, midnight", ru, midnight, "31.12.2024"},
        {"en_US, morning", us, morning, "3/7/24 9:05:03 AM UTC"},
        {"en_US, midnight", us, midnight, "12/31/24"},
        {"ru_RU, one second past midnight", ru, QDateTime(QDate(2024, 12, 31), QTime(0, 0, 1)), "31.12.2024 00:00:01 UTC"},
        // Hours, minutes and seconds decide; a clock read within the midnight second still has milliseconds.
        {"ru_RU, midnight and 250 ms", ru, QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0, 250)), "31.12.2024"},
    };
    for (const Case &k : cases) {
        const QString text = TestDateText(k.when, k.locale);
        EXPECT_EQ(S(text), k.expected) << k.what;
        EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) << k.what;
    }
}
