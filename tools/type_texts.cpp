// Writes what a person of each type reads: for every row of the type table, DIR/<type name>.txt holds the
// full result that the program saves after a test answered as that type, converted to UTF-8.
// The test runs through the program's own navigation, scoring, walk-through and full save, with the log
// in a temporary folder, so that the files follow every change of the texts or of the log's format.

#include "content/questions.h"
#include "content/typology.h"
#include "flow/navigation.h"
#include "flow/state.h"
#include "flow/windowops.h"
#include "results/resultlog.h"
#include "results/saving.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A window without widgets: it keeps the chosen answer, names no one, and saves to a fixed path.
class Reader final : public WindowOps {
public:
    explicit Reader(const QString &savePath)
        : savePath_(savePath)
    {
    }

    void choose(int which) { checked_ = which; }
    QString warning() const { return warning_; }

    void SetCaption(const QString &) override {}
    void SetHeight(int) override {}
    void Repaint() override {}
    void SetVisible(Control, bool) override {}
    void SetMemoHeight(int) override {}
    void ClearMemo() override {}
    void AddMemoLine(const QString &) override {}
    void BeginMemoUpdate() override {}
    void EndMemoUpdate() override {}
    void SetMemoText(const QString &) override {}
    QString NameText() const override { return {}; }
    void SetGroupCaption(const QString &) override {}
    void SetAnswerCaption(int, const QString &) override {}
    bool AnswerChecked(int which) const override { return checked_ == which; }
    void CheckAnswer(int which) override { checked_ = which; }
    void FocusAnswer(int) override {}
    void SetLabelCaption(int, const QString &) override {}
    void SetLabelColor(int, LabelColor) override {}
    void SetGridBox(int, bool) override {}
    void AddListItem(const QString &) override {}
    void SetListChecked(int, bool) override {}
    void SetProgress(int) override {}
    std::optional<SaveChoice> ExecuteSaveDialog() override
    {
        return SaveChoice{savePath_, static_cast<int>(ResultKind::Full)};
    }
    void ShowMessage(const QString &text) override { warning_ = text; }
    void ShowWarning(const QString &text) override { warning_ = text; }

private:
    QString savePath_;
    int checked_ = 1;
    QString warning_;
};

int Fail(const QString &message)
{
    std::fprintf(stderr, "velundra_texts: %s\n", qPrintable(message));
    return 1;
}

// A whole test answered as typeTable[row], then the full save: the saved bytes, or a failure message.
bool RunAs(int row, Reader &w, const QString &savePath, QByteArray &saved, QString &error)
{
    const TResult &type = typeTable[row];
    StartTest(w);
    for (int n = 1; n <= QuestionCount; ++n) {
        // The first answers of a block give its first pole, the second answers its second pole.
        w.choose(DichotomyFlag(type, (n - 1) / ScaleLength) ? 1 : 2);
        NextPress(w);
    }
    for (int press = 0; press <= DichotomyCount; ++press)
        NextPress(w);
    if (testResult.typeName != type.typeName) {
        error = QStringLiteral("the answers for %1 gave %2").arg(type.typeName, testResult.typeName);
        return false;
    }
    QFile::remove(savePath);
    SaveResults(w);
    QFile file(savePath);
    if (!w.warning().isEmpty() || !file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: the full save failed: %2").arg(type.typeName, w.warning());
        return false;
    }
    saved = file.readAll();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: velundra_texts DIR\n");
        return 2;
    }
    const QDir out(args[1]);
    if (!out.mkpath(QStringLiteral(".")))
        return Fail(QStringLiteral("cannot create the folder %1").arg(out.path()));

    QTemporaryDir work;
    if (!work.isValid())
        return Fail(QStringLiteral("cannot create a temporary folder"));
    SetProgramDir(work.path() + QLatin1Char('/'));
    ComposeLogPath();
    LoadQuestions([](int) {});
    LoadTypology();

    const QString savePath = work.filePath(QStringLiteral("saved.txt"));
    Reader w(savePath);
    for (int row = 1; row <= TypeCount; ++row) {
        QByteArray saved;
        QString error;
        if (!RunAs(row, w, savePath, saved, error))
            return Fail(error);
        QStringDecoder decoder("windows-1251");
        const QString text = decoder.decode(saved);
        if (decoder.hasError())
            return Fail(QStringLiteral("%1: the saved result is not Windows-1251").arg(typeTable[row].typeName));
        const QString path = out.filePath(typeTable[row].typeName + QStringLiteral(".txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush())
            return Fail(QStringLiteral("cannot write %1").arg(path));
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
    }
    return 0;
}
