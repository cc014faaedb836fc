// The name field keeps what can reach the log as one Windows-1251 line, whether typed or pasted.

#include "tests/support/driver.h"

#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

enum class Entry { Typed, PastedWithCtrlV, Inserted };

const char *const entryNames[] = {"typed", "pastedWithCtrlV", "inserted"};

void PrintTo(Entry e, std::ostream *os)
{
    *os << entryNames[static_cast<int>(e)];
}

void PasteWithCtrlV(QLineEdit *edit, const QString &text)
{
    QApplication::clipboard()->setText(text);
    ASSERT_EQ(QApplication::clipboard()->text(), text) << "the clipboard did not take the text";
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

void Enter(WindowDriver &d, Entry how, const QString &text)
{
    QLineEdit *edit = d.form().LabeledEdit1;
    switch (how) {
    case Entry::Typed: d.typeName(text); break;
    case Entry::PastedWithCtrlV: PasteWithCtrlV(edit, text); break;
    case Entry::Inserted: edit->insert(text); break;
    }
}

struct NameCase {
    const char *tag;
    const char *input;
    const char *expected;
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.tag;
}

const NameCase nameCases[] = {
    {"CyrillicKept", "Ольга Сергеевна", "Ольга Сергеевна"},
    {"LatinKept", "John Smith", "John Smith"},
    {"BlanksKeptAtBothEnds", "  Иван Ли  ", "  Иван Ли  "},
    {"YoAndNumeroKept", "Ёжиков ё №5", "Ёжиков ё №5"},
    {"CodePagePunctuationKept", "«Анна» — Ли", "«Анна» — Ли"},
    {"LineBreaksDropped", "Анна\nМария\r\nЛи\r", "АннаМарияЛи"},
    {"TabDropped", "Анна\tЛи", "АннаЛи"},
    {"OtherControlsDropped", "A\x01" "B\x1b" "C\x7f" "D\u0085E\u2028F", "ABCDEF"},
    {"EmojiDropped", "Оля 😀!", "Оля !"},
    {"CjkDropped", "Ли 李小龙", "Ли "},
    {"AccentedLatinDropped", "Café Zoë", "Caf Zo"},
    {"CombiningAccentDropped", "Мари\u0301я", "Мария"},
};

using NameEntryParam = std::tuple<NameCase, Entry>;

class NameEntry : public ::testing::TestWithParam<NameEntryParam> {};

std::string NameEntryName(const ::testing::TestParamInfo<NameEntryParam> &info)
{
    return std::string(std::get<0>(info.param).tag) + "_" + entryNames[static_cast<int>(std::get<1>(info.param))];
}

} // namespace

TEST_P(NameEntry, fieldKeepsOnlyWhatTheLogCanHoldOnOneLine)
{
    const auto &[c, how] = GetParam();
    WindowDriver d;
    QLineEdit *edit = d.form().LabeledEdit1;
    Enter(d, how, QString::fromUtf8(c.input));
    EXPECT_EQ(S(edit->text()), c.expected);
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
}

INSTANTIATE_TEST_SUITE_P(NameField, NameEntry,
                         ::testing::Combine(::testing::ValuesIn(nameCases),
                                            ::testing::Values(Entry::Typed, Entry::PastedWithCtrlV, Entry::Inserted)),
                         NameEntryName);

TEST(NameField, emojiTypedAsOneKeyEvent_isDropped)
{
    // An input method delivers a character outside the basic plane as one event with both halves.
    WindowDriver d;
    QLineEdit *edit = d.form().LabeledEdit1;
    d.typeName(QStringLiteral("Оля"));
    for (const QString &text : {QStringLiteral("😀"), QStringLiteral("👍🏽"), QStringLiteral("𝔸")})
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
    d.typeName(QStringLiteral("!"));
    EXPECT_EQ(S(edit->text()), "Оля!");
}

TEST(NameField, pasteInTheMiddle_leavesTheCursorAfterWhatWasKept)
{
    struct Case {
        const char *what;
        const char *before;
        int selectFrom, selectLength; // cursor at selectFrom when selectLength is 0
        const char *pasted;
        const char *after;
        int cursor;
    };
    const Case cases[] = {
        {"at the cursor", "АБВГ", 2, 0, "x\ny\t", "АБxyВГ", 4},
        {"over a selection", "АБВГ", 1, 2, "\nЁ\r\n", "АЁГ", 2},
        {"at the start", "Ли", 0, 0, "\r\nАнна ", "Анна Ли", 5},
        {"nothing kept", "АБВГ", 2, 0, "\n\t😀", "АБВГ", 2},
    };
    WindowDriver d;
    QLineEdit *edit = d.form().LabeledEdit1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        edit->clear();
        d.typeName(QString::fromUtf8(c.before));
        if (c.selectLength > 0)
            edit->setSelection(c.selectFrom, c.selectLength);
        else
            edit->setCursorPosition(c.selectFrom);
        PasteWithCtrlV(edit, QString::fromUtf8(c.pasted));
        EXPECT_EQ(S(edit->text()), c.after);
        EXPECT_EQ(edit->cursorPosition(), c.cursor);
    }
}

TEST(NameField, pastedMultiLineName_reachesLogLineFourAsTheFieldShowsIt)
{
    WindowDriver d;
    QLineEdit *edit = d.form().LabeledEdit1;
    PasteWithCtrlV(edit, QStringLiteral(" Zoë Анна\r\nМария\t😀\n"));
    const QString shown = edit->text();
    ASSERT_EQ(S(shown), " Zo АннаМария");
    d.answerAll([](int) { return 2; });
    d.form().close();

    const QByteArray log = d.logBytes();
    const QList<QByteArray> lines = log.split('\n');
    ASSERT_EQ(lines.size(), 6) << "five lines, each ended by CR LF:\n" << S(FromCp1251(log));
    EXPECT_EQ(S(FromCp1251(lines[3])), S(QStringLiteral("Имя тестируемого: ") + shown + QLatin1Char('\r')));
    EXPECT_TRUE(lines[5].isEmpty());
}
