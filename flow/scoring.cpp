/*
 * Scores the sixty answers into four scale sums, derives the four basic flags from them, and takes
 * the other four flags and the type name from the matching type row. It then switches the window
 * to the result screen, writes the two result lines, marks the matched type label red and writes
 * the head of the result log. Afterwards stepNo is ResultStep, so the next Next press enters the
 * walk-through.
 */
#include "flow/scoring.h"

#include "flow/state.h"
#include "flow/windowops.h"
#include "results/resultlog.h"

namespace {

struct Fragments {
    const char *whenTrue;
    const char *whenFalse;
};

// The wording of the two result lines, per dichotomy in the field order of TResult.
constexpr Fragments resultFragments[DichotomyCount] = {
    {"Рациональный, ", "Иррациональный, "},
    {"экстраверт, ", "интраверт, "},
    {"сенсорный, ", "интуитивный, "},
    {"этический.", "логический."},
    {"Статик, ", "Динамик, "},
    {"квестим, ", "деклатим, "},
    {"конструктивист, ", "эмотивист, "},
    {"позитивист.", "негативист."},
};

QString Fragment(int k)
{
    const Fragments &f = resultFragments[k];
    // The wording follows testResult's flag for dichotomy k, so the flags must be set before a
    // fragment is taken.
    return QString::fromUtf8(DichotomyFlag(testResult, k) ? f.whenTrue : f.whenFalse);
}

// Type label of typeTable row r.
int TypeLabel(int row)
{
    // Type labels are 2 to 17, because label 1 holds the scale sums.
    return row + 1;
}

} // namespace

QString TestDateText(const QDateTime &when, const QLocale &locale)
{
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    const QTime time = when.time();
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0) // milliseconds do not count
        text += QLatin1Char(' ') + locale.toString(time, QLocale::LongFormat);
    return text;
}

void ScoreTest(WindowOps &w)
{
    for (int n = 1; n <= QuestionCount; ++n)
        scaleSum[(n - 1) / ScaleLength + 1] += answers[n] ? quests[n].score1 : quests[n].score2;
    stepNo = ResultStep;
    w.SetLabelCaption(1, QStringLiteral("%1  %2  %3  %4").arg(scaleSum[1]).arg(scaleSum[2]).arg(scaleSum[3]).arg(scaleSum[4]));

    w.SetVisible(Control::RadioGroup1, false);
    w.SetVisible(Control::RadioButton1, false);
    w.SetVisible(Control::RadioButton2, false);
    w.SetVisible(Control::Button3, false);
    w.ClearMemo();
    w.SetMemoHeight(105);
    w.SetVisible(Control::Memo1, true);

    bool *const basicFlags[ScaleCount] = {&testResult.isRational, &testResult.isExtravert, &testResult.isSensory,
                                          &testResult.isEthical};
    resultLine.clear();
    for (int k = 1; k <= ScaleCount; ++k) {
        *basicFlags[k - 1] = scaleSum[k] <= PoleThreshold;
        resultLine += Fragment(k - 1);
    }
    w.AddMemoLine(resultLine);

    int matchedRow = 0;
    // There is no break, so every row is compared and the last match wins. The sixteen type rows
    // have distinct basic flag combinations, so exactly one row matches once LoadTypology has
    // filled the table.
    for (int row = 1; row <= TypeCount; ++row) {
        const TResult &t = typeTable[row];
        if (t.isRational == testResult.isRational && t.isExtravert == testResult.isExtravert
            && t.isSensory == testResult.isSensory && t.isEthical == testResult.isEthical) {
            testResult.isStatic = t.isStatic;
            testResult.isQuestim = t.isQuestim;
            testResult.isConstructivist = t.isConstructivist;
            testResult.isPositivist = t.isPositivist;
            testResult.typeName = t.typeName;
            matchedRow = row;
        }
    }

    resultLine.clear();
    for (int k = ScaleCount; k < DichotomyCount; ++k)
        resultLine += Fragment(k);
    w.AddMemoLine(resultLine);

    w.SetCaption(QStringLiteral("Результат теста - вы ") + testResult.typeName);
    for (int row = 1; row <= TypeCount; ++row)
        w.SetLabelColor(TypeLabel(row), LabelColor::Black);
    if (matchedRow == 0)
        w.ShowMessage(QStringLiteral("Ошибка таблицы типов"));
    else
        w.SetLabelColor(TypeLabel(matchedRow), LabelColor::Red);

    RewriteLog();
    LogLine(u"VELUNDRA");
    LogLine(u"");
    LogLine(QStringLiteral("Тип личности: ") + testResult.typeName);
    LogLine(QStringLiteral("Имя тестируемого: ") + w.NameText());
    LogLine(QStringLiteral("Дата проведения теста: ") + TestDateText(QDateTime::currentDateTime(), QLocale::system()));
}
