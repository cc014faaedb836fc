// The built-in content: the question bank and the typology, checked against the published tables.

#include "content/questions.h"
#include "content/typology.h"
#include "results/cp1251.h"
#include "tests/support/driver.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <utility>

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

bool OneLine(const QString &s)
{
    return !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')) && !s.contains(QLatin1Char('\t'))
        && s == s.trimmed();
}

class QuestionBank : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadQuestions([](int) {});
    }
};

// score1, score2 of questions 1 to 60.
constexpr std::pair<int, int> weights[QuestionCount] = {
    {0, 8}, {0, 8}, {0, 8}, {1, 7}, {1, 6}, {1, 7}, {1, 7}, {2, 8}, {1, 5}, {1, 7}, {2, 6}, {2, 6}, {2, 6}, {2, 6}, {0, 8},
    {0, 6}, {0, 8}, {1, 7}, {1, 7}, {1, 7}, {1, 7}, {6, 2}, {2, 6}, {2, 6}, {2, 6}, {3, 5}, {3, 5}, {3, 5}, {1, 7}, {0, 8},
    {0, 8}, {0, 8}, {0, 8}, {0, 8}, {1, 7}, {1, 7}, {0, 6}, {2, 8}, {2, 8}, {0, 8}, {2, 6}, {2, 6}, {2, 6}, {2, 6}, {1, 7},
    {0, 8}, {1, 7}, {1, 7}, {0, 8}, {1, 6}, {1, 7}, {2, 6}, {0, 8}, {1, 7}, {3, 7}, {1, 5}, {2, 6}, {2, 6}, {1, 7}, {1, 7},
};

} // namespace

TEST_F(QuestionBank, holdsExactlyThePublishedWeights)
{
    for (int n = 1; n <= QuestionCount; ++n) {
        EXPECT_EQ(quests[n].score1, weights[n - 1].first) << "question " << n;
        EXPECT_EQ(quests[n].score2, weights[n - 1].second) << "question " << n;
    }
}

TEST_F(QuestionBank, blockSumsOfAllFirstAndAllSecondAnswers)
{
    const int first[4] = {16, 26, 15, 17};
    const int second[4] = {103, 92, 107, 102};
    for (int block = 0; block < 4; ++block) {
        int sum1 = 0;
        int sum2 = 0;
        for (int n = block * ScaleLength + 1; n <= (block + 1) * ScaleLength; ++n) {
            sum1 += quests[n].score1;
            sum2 += quests[n].score2;
        }
        EXPECT_EQ(sum1, first[block]) << "block " << block + 1;
        EXPECT_EQ(sum2, second[block]) << "block " << block + 1;
    }
}

TEST_F(QuestionBank, firstAnswerCarriesTheLowWeightExceptOnQuestion22)
{
    for (int n = 1; n <= QuestionCount; ++n) {
        const int low = n == 22 ? quests[n].score2 : quests[n].score1;
        const int high = n == 22 ? quests[n].score1 : quests[n].score2;
        EXPECT_LE(low, 3) << "question " << n;
        EXPECT_GE(high, 5) << "question " << n;
    }
}

TEST_F(QuestionBank, quotedRowsWordForWord)
{
    struct Row {
        int n;
        const char *question, *answer1, *answer2;
    };
    const Row rows[] = {
        {1, "О себе:", "Пунктуальный", "Безмятежный"},
        {22, "Вы находите темы для разговора", "только с определенными людьми или в определенных условиях",
         "без особых трудностей беседуете почти с каждым человеком"},
        {24, "Вы предпочитаете:", "Праздник", "Театр"},
        {39, "Вы б предпочли строить:", "Фундамент", "Шпиль"},
        {55, "Вы", "участливый", "решительный"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(S(quests[row.n].question), row.question) << "question " << row.n;
        EXPECT_EQ(S(quests[row.n].answer1), row.answer1) << "question " << row.n;
        EXPECT_EQ(S(quests[row.n].answer2), row.answer2) << "question " << row.n;
    }
}

TEST_F(QuestionBank, textsFitOneLineAndTheCodePage)
{
    for (int n = 1; n <= QuestionCount; ++n) {
        const Tquest &q = quests[n];
        for (const QString &text : {q.question, q.answer1, q.answer2}) {
            EXPECT_FALSE(text.isEmpty()) << n;
            EXPECT_TRUE(OneLine(text)) << n << ": " << S(text);
            EXPECT_TRUE(IsCp1251(text)) << n << ": " << S(text);
        }
        EXPECT_NE(q.answer1, q.answer2) << n;
    }
}

// "вы" takes a capital only where a sentence begins: at the start of a question or of a quotation. An
// answer goes on with the sentence of its question.
TEST_F(QuestionBank, vyIsCapitalisedOnlyWhereASentenceBegins)
{
    static const QRegularExpression vy(QStringLiteral("\\bВ(ы|ам|ас|ами|аш\\w*)\\b"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    for (int n = 1; n <= QuestionCount; ++n) {
        const Tquest &q = quests[n];
        const std::pair<const QString &, bool> texts[] = {{q.question, true}, {q.answer1, false}, {q.answer2, false}};
        for (const auto &[text, opensSentence] : texts) {
            for (auto it = vy.globalMatch(text); it.hasNext();) {
                const QString before = text.left(it.next().capturedStart()).trimmed();
                const bool sentenceStart = before.isEmpty() ? opensSentence : QStringLiteral("«.?!").contains(before.back());
                EXPECT_TRUE(sentenceStart) << n << ": " << S(text);
            }
        }
    }
}

// Measured on the real window: each answer on one line of its radio button after the indicator, each
// question on the frame's caption line; an "&" would be drawn as an underlined mnemonic instead.
TEST_F(QuestionBank, everyTextFitsItsControlInTheProgramsFont)
{
    WindowDriver driver;
    QGroupBox *frame = driver.form().RadioGroup1;
    QRadioButton *radios[2] = {driver.form().RadioButton1, driver.form().RadioButton2};
    const QWidget *measured[] = {frame, radios[0], radios[1]};
    for (const QWidget *widget : measured)
        ASSERT_EQ(S(QFontInfo(widget->font()).family()), "Liberation Sans")
            << "measured in another font than the program's: is fonts-liberation installed?";

    for (int n = 1; n <= QuestionCount; ++n) {
        const Tquest &q = quests[n];
        for (const QString &text : {q.question, q.answer1, q.answer2})
            EXPECT_FALSE(text.contains(QLatin1Char('&'))) << n << ": " << S(text);

        QStyleOptionGroupBox caption;
        caption.initFrom(frame);
        caption.text = q.question;
        caption.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        caption.textAlignment = frame->alignment();
        caption.lineWidth = 1;
        const QRect label =
            frame->style()->subControlRect(QStyle::CC_GroupBox, &caption, QStyle::SC_GroupBoxLabel, frame);
        // The style keeps the same margin on the right as on the left.
        EXPECT_LE(label.right(), frame->width() - 1 - label.left())
            << n << ": caption " << label.width() << " px in a " << frame->width() << " px frame: " << S(q.question);

        const QString answers[2] = {q.answer1, q.answer2};
        for (int which = 0; which < 2; ++which) {
            QRadioButton *radio = radios[which];
            QStyleOptionButton option;
            option.initFrom(radio);
            option.text = answers[which];
            const QRect room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
            const int width = QFontMetrics(radio->font()).horizontalAdvance(answers[which]);
            EXPECT_LE(width, room.width())
                << n << ": answer " << which + 1 << " is " << width << " px, the line " << room.width() << " px: "
                << S(answers[which]);
        }
    }
}

TEST_F(QuestionBank, reportsEachQuestionRightAfterFillingIt)
{
    int expected = 1;
    LoadQuestions([&](int n) {
        EXPECT_EQ(n, expected++);
        EXPECT_FALSE(quests[n].answer1.isEmpty());
    });
    EXPECT_EQ(expected, QuestionCount + 1);
}

class Typology : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadTypology(); }
};

TEST_F(Typology, tableRowsAsPublished)
{
    struct Row {
        const char *name;
        const char *flags;
    };
    const Row rows[TypeCount] = {
        {"Дон Кихот", "01001111"}, {"Бальзак", "00000010"},    {"Гексли", "01011000"},  {"Есенин", "00010101"},
        {"Жуков", "01101010"},     {"Габен", "00100111"},      {"Наполеон", "01111101"}, {"Дюма", "00110000"},
        {"Дж. Лондон", "11000001"}, {"Робеспьер", "10001100"}, {"Гамлет", "11010110"},  {"Достоевский", "10011011"},
        {"Штирлиц", "11100100"},   {"Горький", "10101001"},    {"Гюго", "11110011"},    {"Драйзер", "10111110"},
    };
    for (int r = 1; r <= TypeCount; ++r) {
        EXPECT_EQ(S(typeTable[r].typeName), rows[r - 1].name) << "row " << r;
        for (int k = 0; k < DichotomyCount; ++k)
            EXPECT_EQ(DichotomyFlag(typeTable[r], k), rows[r - 1].flags[k] == '1') << "row " << r << " flag " << k;
    }
}

TEST_F(Typology, rowsFollowTheBasicFlagsAndTheFurtherFlagsFollowTheirRelations)
{
    for (int r = 1; r <= TypeCount; ++r) {
        const TResult &t = typeTable[r];
        EXPECT_EQ(r, 8 * t.isRational + 4 * t.isSensory + 2 * t.isEthical + (t.isExtravert ? 0 : 1) + 1);
        EXPECT_EQ(t.isStatic, t.isRational != t.isExtravert) << r;
        EXPECT_EQ(t.isQuestim, (t.isRational ^ t.isExtravert ^ t.isSensory ^ t.isEthical) != 0) << r;
        EXPECT_EQ(t.isConstructivist, t.isRational == t.isEthical) << r;
        EXPECT_EQ(t.isPositivist, (t.isExtravert ^ t.isSensory ^ t.isEthical) != 0) << r;
    }
}

TEST_F(Typology, poleTitlesBySlot)
{
    const char *titles[PoleCount] = {"Рациональный", "Иррациональный", "Экстраверт", "Интраверт", "Сенсорный",
                                     "Интуитивный", "Этический", "Логический", "Статик", "Динамик", "Квестим",
                                     "Деклатим", "Конструктивист", "Эмотивист", "Позитивист", "Негативист"};
    for (int slot = 0; slot < PoleCount; ++slot)
        EXPECT_EQ(S(poleTitle[slot]), titles[slot]) << slot;
    EXPECT_EQ(PoleSlot(0, true), 0);
    EXPECT_EQ(PoleSlot(7, false), 15);
}

TEST_F(Typology, poleDescriptionsOpenAsPublishedAndKeepTheirLength)
{
    struct Pole {
        int length;
        const char *opening;
    };
    const Pole poles[PoleCount] = {
        {1159, "Отличается последовательностью"}, {1095, "Отличается импульсивностью"},
        {1306, "Психологическая традиция"},       {1107, "В случае противоречий между собой и миром"},
        {1347, "Сенсорные живут"},                {2071, "Ощущениям интуитивных типов"},
        {1352, "Изучает людей"},                  {1466, "Все ситуации старается решить"},
        {398, "Всегда знает, что ему нужно"},     {294, "всегда на выбор несколько творческих методов"},
        {17, "во взгляде вопрос"},                {22, "во взгляде утверждение"},
        {822, "если он что-то делает для вас"},   {712, "проявил к вам симпатию"},
        {824, "постоянно в поиске нового"},       {1240, "любит привычное"},
    };
    for (int slot = 0; slot < PoleCount; ++slot) {
        const QString &text = poleText[slot];
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(poles[slot].opening))) << slot;
        EXPECT_NEAR(text.size(), poles[slot].length, poles[slot].length / 10.0) << slot;
        EXPECT_TRUE(OneLine(text)) << slot;
        EXPECT_TRUE(IsCp1251(text)) << slot;
        EXPECT_EQ(text.front().isLower(), slot >= 9) << slot;
    }
    EXPECT_EQ(S(poleText[10]), "во взгляде вопрос");
    EXPECT_EQ(S(poleText[11]), "во взгляде утверждение");
}
