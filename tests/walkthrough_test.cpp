// After the result: eight presses show the person's eight poles, the ninth returns to the start screen.

#include "flow/state.h"
#include "tests/support/driver.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <array>
#include <ostream>

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

// One parameterised run: tag names the instance, typeName is the type the answers must produce,
// choice maps a question number to answer 1 or 2, and poleSlots gives, per stage, the index into
// poleTitle and poleText that stage must show.
struct PoleCase {
    const char *tag;
    const char *typeName;
    int (*choice)(int);
    std::array<int, DichotomyCount> poleSlots;
};

// Lets gtest print only the tag when it reports a failing case.
void PrintTo(const PoleCase &c, std::ostream *os)
{
    *os << c.tag;
}

// Blocks 1 to 4 decide rational, extravert, sensory and ethical; a first answer everywhere in a block
// gives its first pole, a second answer everywhere its second pole.
template <bool rational, bool extravert, bool sensory, bool ethical>
int Poles(int n)
{
    constexpr bool first[4] = {rational, extravert, sensory, ethical};
    // Questions 1 to ScaleLength fall in block index 0, the next ScaleLength in index 1, and so
    // on; e.g. with Poles<false, true, …>, question ScaleLength + 1 gives index 1, so answer 1.
    return first[(n - 1) / ScaleLength] ? 1 : 2;
}

// Stage s shows slot 2(s-1) or 2(s-1)+1; Гюго, answered with every first pole, shows 0, 2, 4, 6 in
// the answered stages and 9, 11, 12, 14 in the last four, which follow from its type.
const PoleCase poleCases[] = {
    {"Rational", "Гюго", Poles<true, true, true, true>, {0, 2, 4, 6, 9, 11, 12, 14}},
    {"Irrational", "Бальзак", Poles<false, false, false, false>, {1, 3, 5, 7, 9, 11, 12, 15}},
    {"DumasAllFurtherClear", "Дюма", Poles<false, false, true, true>, {1, 3, 4, 6, 9, 11, 13, 15}},
    {"DonQuixoteAllFurtherSet", "Дон Кихот", Poles<false, true, false, false>, {1, 2, 5, 7, 8, 10, 12, 14}},
};

class EightPoles : public ::testing::TestWithParam<PoleCase> {};

// Checks the screen after the reset press: step 1, start widgets shown, answer widgets hidden,
// progress and debug label reset, the first four scale sums back to zero, and the name field still
// holding the name exactly as typed.
void ExpectRestartScreen(TForm1 &f, const QString &name)
{
    EXPECT_EQ(stepNo, 1);
    EXPECT_EQ(S(f.windowTitle()), "Тест по соционике:  определение типа личности.");
    for (QWidget *w : {static_cast<QWidget *>(f.Button1), static_cast<QWidget *>(f.Button4),
                       static_cast<QWidget *>(f.Memo1), static_cast<QWidget *>(f.LabeledEdit1),
                       static_cast<QWidget *>(f.LabeledEdit1Label)})
        EXPECT_TRUE(w->isVisible()) << S(w->objectName());
    for (QWidget *w : {static_cast<QWidget *>(f.Button2), static_cast<QWidget *>(f.Button3),
                       static_cast<QWidget *>(f.RadioGroup1), static_cast<QWidget *>(f.RadioButton1),
                       static_cast<QWidget *>(f.RadioButton2)})
        EXPECT_FALSE(w->isVisible()) << S(w->objectName());
    EXPECT_EQ(f.ProgressBar1->value(), 0);
    EXPECT_EQ(S(f.Label[1]->text()), "debug info");
    EXPECT_EQ(f.Memo1->height(), 60);
    EXPECT_EQ(S(f.Memo1->toPlainText()), "Старт - запустить тест ещё раз.");
    EXPECT_EQ(S(f.LabeledEdit1->text()), S(name));
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(scaleSum[k], 0) << "scale " << k;
}

} // namespace

TEST_P(EightPoles, eachPressShowsThePoleOfItsStageThenTheNinthResets)
{
    const PoleCase &c = GetParam();
    WindowDriver d;
    TForm1 &f = d.form();
    const QString name = QStringLiteral(" Анна Ли ");
    // The surrounding spaces check that the name survives the whole walk-through untrimmed.
    d.typeName(name);
    d.answerAll(c.choice);
    // ASSERT, so that pole slots are never compared for a wrong type.
    ASSERT_EQ(S(testResult.typeName), c.typeName);

    for (int stage = 1; stage <= DichotomyCount; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        d.clickNext();
        const int slot = c.poleSlots[stage - 1];
        // The walk-through occupies steps 62 to 69; stepNo after the ninth press is checked by
        // ExpectRestartScreen.
        EXPECT_EQ(stepNo, 61 + stage);
        EXPECT_EQ(S(f.windowTitle()), S(poleTitle[slot]));
        EXPECT_EQ(S(f.Memo1->toPlainText()), S(poleText[slot]));
        EXPECT_EQ(f.Memo1->blockCount(), 1);
        EXPECT_TRUE(f.Button2->isVisible());
        EXPECT_FALSE(f.Button1->isVisible());
        EXPECT_FALSE(f.Button4->isVisible());
        EXPECT_FALSE(f.LabeledEdit1->isVisible());
        EXPECT_EQ(f.Memo1->height(), 105);
        EXPECT_EQ(f.ProgressBar1->value(), 60);
        // The debug label keeps the scale sums until the reset press clears it.
        EXPECT_NE(S(f.Label[1]->text()), "debug info") << "the sums stay until the reset";
    }

    d.clickNext();
    ExpectRestartScreen(f, name);
}

INSTANTIATE_TEST_SUITE_P(WalkThrough, EightPoles, ::testing::ValuesIn(poleCases),
                         [](const ::testing::TestParamInfo<PoleCase> &info) { return std::string(info.param.tag); });

TEST(WalkThrough, secondTestStartsFromZeroWithTheFirstAnswersPreselectedAndGivesTheSameResult)
{
    WindowDriver d;
    TForm1 &f = d.form();
    // Mixed answers, so that preselection and summing from zero are both visible.
    auto choice = [](int n) { return n % 3 == 0 || n % 7 == 0 ? 1 : 2; };
    d.typeName(QStringLiteral("Ольга"));
    d.answerAll(choice);
    // Copied before the walk-through and reset, which clear the sums.
    const std::array<qint32, ScaleCount + 1> firstSums = scaleSum;
    const QString firstLines = f.Memo1->toPlainText();
    const QString firstType = testResult.typeName;
    // Eight pole stages plus the press that returns to the start screen.
    d.walk(DichotomyCount + 1);
    ExpectRestartScreen(f, QStringLiteral("Ольга"));

    d.clickStart();
    for (int n = 1; n <= QuestionCount; ++n) {
        ASSERT_EQ(stepNo, n);
        // Each question of the second test must come up with the first test's answer already
        // checked.
        EXPECT_EQ(f.RadioButton1->isChecked(), choice(n) == 1) << "question " << n;
        EXPECT_EQ(f.RadioButton2->isChecked(), choice(n) == 2) << "question " << n;
        d.clickNext();
    }
    // Equal sums show the second test counted from zero instead of adding to the first.
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(scaleSum[k], firstSums[k]) << "scale " << k;
    // The label lists the four sums separated by two spaces.
    EXPECT_EQ(S(f.Label[1]->text()),
              S(QStringLiteral("%1  %2  %3  %4").arg(firstSums[1]).arg(firstSums[2]).arg(firstSums[3]).arg(firstSums[4])));
    EXPECT_EQ(S(f.Memo1->toPlainText()), S(firstLines));
    EXPECT_EQ(testResult.typeName, firstType);
    EXPECT_EQ(S(f.windowTitle()), S(QStringLiteral("Результат теста - вы ") + firstType));
}

TEST(WalkThrough, eachDescriptionIsShownFromItsBeginning)
{
    WindowDriver d;
    // Every second answer; any answers reach all eight stages.
    d.answerAll([](int) { return 2; });
    for (int stage = 1; stage <= DichotomyCount; ++stage) {
        d.clickNext();
        QApplication::processEvents(); // let the memo lay its text out
        // Zero means the memo is scrolled to its top.
        EXPECT_EQ(d.form().Memo1->verticalScrollBar()->value(), 0) << "stage " << stage;
    }
}
