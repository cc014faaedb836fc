// The result button: the save dialog, the full and the short result, and what happens when saving fails.

#include "results/resultlog.h"
#include "results/saving.h"
#include "tests/support/driver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

// The file type entries as the dialog shows them.
const QString FullEntry = QStringLiteral("текст с описаниями (txt)");
const QString ShortEntry = QStringLiteral("короткий результат (txt)");

int AllSecond(int)
{
    return 2;
}

// One message box as it looked when the watcher first saw it.
struct Box {
    QString text;
    QMessageBox::Icon icon;
    bool modal;
};

// What one press of the result button showed.
struct SaveRun {
    // Set once the save dialog is seen as the active modal.
    bool dialogShown = false;
    QString title;
    QString proposedName;   // the file name field as the dialog opened
    QString proposedPath;   // the file the dialog would return as it opened
    QString proposedFilter;
    // The raw name filters, patterns included; entries holds the combo texts, which show no
    // pattern.
    QStringList filters;
    QStringList entries; // the file type entries as shown
    QString acceptText;
    QString cancelText;
    QByteArray logWhileOpen; // the log on disk while the dialog is open
    bool stayedOpen = false; // the dialog refused to close after being filled
    std::vector<Box> boxes;  // message boxes, in the order shown
};

using Fill = std::function<void(QFileDialog &)>;

// Presses the result button and answers what opens: the save dialog with fill, then every message box
// with its escape button. A dialog that is still open once filled is recorded and cancelled, so a
// refused name or an unexpected question cannot hang the test.
SaveRun PressResult(WindowDriver &d, const Fill &fill)
{
    SaveRun run;
    // Waiting until the dialog appears, then Filling while the queued fill runs, then Filled once
    // it returns. If the dialog is still active after that, it is rejected, and Cancelling stops a
    // second rejection from being queued.
    enum { Waiting, Filling, Filled, Cancelling } dialogState = Waiting;
    QList<QPointer<QMessageBox>> seenBoxes; // a closed box drops out, so a new one at its address counts
    QTimer watcher;
    // The press runs the dialog and any boxes in nested event loops. This timer keeps firing
    // inside them, so every 5 ms it sees what is open.
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (dialogState == Waiting) {
                run.dialogShown = true;
                run.title = dialog->windowTitle();
                // fileNameEdit and fileTypeCombo are object names of Qt's own widget-based file
                // dialog. If either is absent, the matching fields of the run stay empty.
                if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    run.proposedName = edit->text();
                // selectedFiles gives the whole path the dialog would return, while the name field
                // shows only the file name.
                run.proposedPath = dialog->selectedFiles().value(0);
                run.proposedFilter = dialog->selectedNameFilter();
                run.filters = dialog->nameFilters();
                if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
                    for (int i = 0; i < types->count(); ++i)
                        run.entries << types->itemText(i);
                }
                if (auto *buttons = dialog->findChild<QDialogButtonBox *>()) {
                    if (QPushButton *accept = buttons->button(QDialogButtonBox::Save))
                        run.acceptText = accept->text();
                    if (QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel))
                        run.cancelText = cancel->text();
                }
                // This captures the log as it is after the button wrote it out and before anything
                // is saved; later checks compare the saved file against it.
                run.logWhileOpen = d.logBytes();
                dialogState = Filling;
                // Queued, so that this timer keeps watching inside any box that the fill opens.
                QMetaObject::invokeMethod(
                    dialog, [&, dialog] {
                        fill(*dialog);
                        dialogState = Filled;
                    },
                    Qt::QueuedConnection);
            } else if (dialogState == Filled) {
                run.stayedOpen = true;
                dialogState = Cancelling;
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
            }
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // A box stays active across several ticks; without this check it would be recorded
            // once per tick.
            if (seenBoxes.contains(box))
                return;
            seenBoxes.append(box);
            run.boxes.push_back({box->text(), box->icon(), box->isModal()});
            // The queued answer may run after the box is already gone, so it goes through a guard
            // that turns null when the box is deleted.
            QPointer<QMessageBox> guard(box);
            QMetaObject::invokeMethod(
                box,
                [guard] {
                    if (!guard)
                        return;
                    // The box is answered the way Escape would answer it; a box without an escape
                    // button is rejected.
                    if (QAbstractButton *button = guard->escapeButton())
                        button->click();
                    else
                        guard->reject();
                },
                Qt::QueuedConnection);
        } else if (modal) {
            // Any other modal window fails the test and is closed so the run continues.
            ADD_FAILURE() << "unexpected modal window " << S(modal->metaObject()->className());
            modal->close();
        }
    });
    watcher.start();
    d.clickResult();
    // When the press returns, the dialog and every box it opened have been answered.
    watcher.stop();
    return run;
}

QLineEdit *NameEdit(QFileDialog &dialog)
{
    // This returns null when the dialog is not Qt's widget-based one.
    return dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Picks the kind with the keyboard in the file type box, as a user does.
void ChooseKind(QFileDialog &dialog, int kind)
{
    // With the two entries full then short, Down from the full entry reaches index 1 and Up stays
    // on index 0. The assertion confirms the kind number minus one.
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, kind == 2 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(combo->currentIndex(), kind - 1);
}

// The proposed name is selected and deleted first. Each character is then sent as a key event
// carrying its text, so Cyrillic letters reach the field although no Qt key code names them.
void TypeName(QFileDialog &dialog, const QString &text)
{
    QLineEdit *edit = NameEdit(dialog);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The kind is chosen before the name is typed, so the field holds exactly the typed path when
// Return accepts it.
Fill SaveAs(const QString &path, int kind)
{
    return [path, kind](QFileDialog &dialog) {
        ChooseKind(dialog, kind);
        TypeName(dialog, path);
        QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
    };
}

Fill AcceptProposal()
{
    // Return with the field untouched accepts whatever path and kind the dialog proposed.
    return [](QFileDialog &dialog) { QTest::keyClick(NameEdit(dialog), Qt::Key_Return); };
}

// Cancel is clicked with the mouse on the dialog's own button, not by calling reject.
Fill Cancel()
{
    return [](QFileDialog &dialog) {
        auto *buttons = dialog.findChild<QDialogButtonBox *>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    };
}

// lines.value gives an empty line for an index past the end, so the result always has five CR
// LF-ended lines. For example, a 3-line log gives its 3 lines plus two empty ones.
QByteArray FirstFiveLines(const QByteArray &log)
{
    QByteArray out;
    const QByteArrayList lines = LogLines(log);
    for (int i = 0; i < 5; ++i)
        out += lines.value(i) + "\r\n";
    return out;
}

// What a save of the given kind (1 full, 2 short) must hold, from the log the run saved.
QByteArray ExpectedSave(const QByteArray &log, int kind)
{
    // Kind 1 is the whole log, and every other kind is its first five lines.
    return kind == 1 ? log : FirstFiveLines(log);
}

// The state after a press that went through: the log emptied and the button gone.
void ExpectLogEmptiedAndButtonHidden(WindowDriver &d)
{
    // After a press that went through, the log file still exists, holds zero bytes and is reported
    // open, and the result button is hidden.
    EXPECT_TRUE(d.logExists());
    EXPECT_EQ(d.logBytes(), QByteArray());
    EXPECT_TRUE(LogIsOpen());
    EXPECT_FALSE(d.form().Button4->isVisible());
}

QStringList OtherFiles(const WindowDriver &d)
{
    // Hidden entries are listed too, so a leftover dot file would count as an extra file.
    QStringList names = QDir(d.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeAll(QStringLiteral("velundra.log"));
    return names;
}

// Russian words, and no Latin ones outside the quoted paths.
bool InRussian(QString text)
{
    // Quoted paths are removed first, since they may hold Latin letters. The rest must contain
    // four lowercase Cyrillic letters in a row and no Latin letter at all. ё lies outside the а-я
    // range, so it is listed on its own.
    text.remove(QRegularExpression(QStringLiteral("«[^»]*»")));
    return text.contains(QRegularExpression(QStringLiteral("[а-яё]{4}")))
        && !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

// What a save of the given kind holds after a complete run of "Ольга Сергеевна" with the second answer
// everywhere, the date masked.
QByteArray ExpectedOlgaSave(int kind)
{
    // The golden file's date is already masked, so callers mask the saved file before comparing.
    return ExpectedSave(GoldenFile(QStringLiteral("log_balzac_cyrillic_name.txt")), kind);
}

const QString Olga = QStringLiteral("Ольга Сергеевна");

// Brackets each box's text so that several boxes stay apart in a failure message.
std::string Shown(const SaveRun &run)
{
    std::string text;
    for (const Box &box : run.boxes)
        text.append("[").append(S(box.text)).append("] ");
    return text;
}

} // namespace

TEST(SaveDialog, firstUseProposesTestresultTxtAsTheFullResultInRussian)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Мария"), AllSecond);
    const SaveRun run = PressResult(d, Cancel());
    ASSERT_TRUE(run.dialogShown);
    EXPECT_EQ(S(run.title), "Сохранение результатов теста");
    EXPECT_EQ(S(run.proposedName), "testresult.txt");
    EXPECT_EQ(S(run.proposedFilter), S(FullEntry));
    EXPECT_EQ(run.entries, QStringList({FullEntry, ShortEntry}));
    // Both take files ending in .txt.
    EXPECT_EQ(run.filters, QStringList({FullEntry + QStringLiteral(" (*.txt)"), ShortEntry + QStringLiteral(" (*.txt)")}));
    // The accept button must not keep Qt's untranslated text.
    EXPECT_NE(S(run.acceptText), "&Save");
    EXPECT_NE(S(run.acceptText), "Save");
    EXPECT_TRUE(run.acceptText.contains(QStringLiteral("Сохранить"))) << S(run.acceptText);
    EXPECT_TRUE(run.cancelText.contains(QStringLiteral("Отмена"))) << S(run.cancelText);
    // The log is closed, so complete on disk, before the user chooses.
    EXPECT_EQ(LogLines(run.logWhileOpen).size(), 31);
    EXPECT_TRUE(run.logWhileOpen.endsWith("\r\n"));
}

TEST(SaveResult, fullSaveIsTheLogByteForByte)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Мария"), AllSecond);
    const QString target = d.dir() + QStringLiteral("/полный.txt");
    const SaveRun run = PressResult(d, SaveAs(target, 1));
    ASSERT_TRUE(run.dialogShown);
    // A successful save shows no message box of any kind.
    EXPECT_TRUE(run.boxes.empty()) << Shown(run);
    ASSERT_EQ(LogLines(run.logWhileOpen).size(), 31);
    // The log on disk starts with its two header lines.
    EXPECT_TRUE(run.logWhileOpen.startsWith("VELUNDRA\r\n\r\n"));
    EXPECT_EQ(ReadFile(target), run.logWhileOpen);
    ExpectLogEmptiedAndButtonHidden(d);
    // Only the saved file may sit beside the log, so no temporary file is left behind.
    EXPECT_EQ(OtherFiles(d), QStringList(QStringLiteral("полный.txt")));
}

TEST(SaveResult, shortSaveIsTheLogsFirstFiveLines)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Мария"), AllSecond);
    const QString target = d.dir() + QStringLiteral("/short.txt");
    const SaveRun run = PressResult(d, SaveAs(target, 2));
    ASSERT_TRUE(run.dialogShown);
    EXPECT_TRUE(run.boxes.empty()) << Shown(run);
    const QByteArray saved = ReadFile(target);
    EXPECT_EQ(saved, FirstFiveLines(run.logWhileOpen));
    // The short save has exactly five line ends, each CR LF.
    EXPECT_EQ(saved.count("\r\n"), 5);
    EXPECT_EQ(MaskDate(saved), GoldenFile(QStringLiteral("save_short_maria.txt"))) << S(FromCp1251(saved));
    ExpectLogEmptiedAndButtonHidden(d);
    EXPECT_EQ(OtherFiles(d), QStringList(QStringLiteral("short.txt"))) << "velundra.tmp must be gone";
}

// The temporary file is a side copy: whatever lies at its path, the short result comes from memory.
TEST(SaveResult, shortSaveWhateverLiesAtTheTemporaryFilesPath)
{
    enum Setup { OldFile, Folder, LinkToAFile };
    const struct {
        const char *what;
        Setup setup;
    } cases[] = {
        {"an old file left by an earlier process", OldFile},
        {"a folder of that name", Folder},
        {"a link to another file", LinkToAFile},
    };
    // Six lines, so a short result taken from this file instead of memory would show up as a
    // mismatch.
    const QByteArray precious = "not a log\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WindowDriver d;
        QTemporaryDir elsewhere;
        const QString linked = elsewhere.filePath(QStringLiteral("precious.txt"));
        d.completeRun(QStringLiteral("Мария"), AllSecond);
        const QString temp = d.dir() + QStringLiteral("/velundra.tmp");
        switch (c.setup) {
        case OldFile: WriteFile(temp, precious); break;
        case Folder: ASSERT_TRUE(QDir().mkdir(temp)); break;
        case LinkToAFile:
            WriteFile(linked, precious);
            ASSERT_TRUE(QFile::link(linked, temp));
            break;
        }
        const QString target = d.dir() + QStringLiteral("/short.txt");
        const SaveRun run = PressResult(d, SaveAs(target, 2));
        EXPECT_TRUE(run.boxes.empty()) << Shown(run);
        EXPECT_EQ(ReadFile(target), FirstFiveLines(run.logWhileOpen));
        ExpectLogEmptiedAndButtonHidden(d);
        if (c.setup == Folder) {
            EXPECT_TRUE(QFileInfo(temp).isDir());
            EXPECT_TRUE(QDir(temp).isEmpty());
        } else {
            // The second check catches a link left in place whose target is gone, since exists
            // follows links.
            EXPECT_FALSE(QFileInfo(temp).exists() || QFileInfo(temp).isSymLink());
        }
        if (c.setup == LinkToAFile) {
            EXPECT_EQ(ReadFile(linked), precious) << "written through the link";
        }
    }
}

TEST(SaveResult, cancelWritesNothingButEmptiesTheLogAndHidesTheButton)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Мария"), AllSecond);
    const QString target = d.dir() + QStringLiteral("/never.txt");
    // testresult.txt is a relative name; the check confirms that cancelling creates no such file
    // in the working folder.
    const bool strayBefore = QFile::exists(QStringLiteral("testresult.txt"));
    const SaveRun run = PressResult(d, [&](QFileDialog &dialog) {
        ChooseKind(dialog, 2);
        TypeName(dialog, target);
        // Kind and path are changed before cancelling, so the next dialog's proposal shows whether
        // any of it was kept.
        Cancel()(dialog);
    });
    ASSERT_TRUE(run.dialogShown);
    EXPECT_FALSE(run.stayedOpen);
    EXPECT_TRUE(run.boxes.empty()) << Shown(run);
    EXPECT_EQ(OtherFiles(d), QStringList());
    EXPECT_EQ(QFile::exists(QStringLiteral("testresult.txt")), strayBefore);
    // A cancel still counts as having used the result: the log is emptied and the button hidden.
    ExpectLogEmptiedAndButtonHidden(d);

    // A cancelled dialog remembers nothing of what was typed or chosen in it.
    d.completeRun(QStringLiteral("Мария"), AllSecond);
    const SaveRun again = PressResult(d, Cancel());
    EXPECT_EQ(S(again.proposedName), "testresult.txt");
    EXPECT_EQ(S(again.proposedFilter), S(FullEntry));
}

TEST(SaveResult, anExistingFileIsReplacedWithoutAQuestionInBothKinds)
{
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "full result" : "short result");
        WindowDriver d;
        d.completeRun(QStringLiteral("Мария"), AllSecond);
        const QString target = d.dir() + QStringLiteral("/existing.txt");
        // 40000 bytes is longer than either save, so a file that was written over without being
        // cut to size would keep a tail of x characters.
        WriteFile(target, QByteArray(40000, 'x') + "\r\n");
        const SaveRun run = PressResult(d, SaveAs(target, kind));
        EXPECT_TRUE(run.boxes.empty()) << "asked or warned: " << Shown(run);
        EXPECT_FALSE(run.stayedOpen);
        EXPECT_EQ(ReadFile(target), ExpectedSave(run.logWhileOpen, kind));
        ExpectLogEmptiedAndButtonHidden(d);
    }
}

TEST(SaveResult, secondUseProposesThePathAndKindChosenFirst)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Мария"), AllSecond);
    const QString target = d.dir() + QStringLiteral("/first.txt");
    PressResult(d, SaveAs(target, 2));

    // Alternating answers give a different result, and a different name marks the second run.
    d.completeRun(QStringLiteral("Пётр"), [](int n) { return n % 2 == 0 ? 1 : 2; });
    const SaveRun run = PressResult(d, AcceptProposal());
    ASSERT_TRUE(run.dialogShown);
    EXPECT_EQ(S(run.proposedPath), S(target));
    EXPECT_EQ(S(run.proposedName), "first.txt");
    EXPECT_EQ(S(run.proposedFilter), S(ShortEntry));
    EXPECT_TRUE(run.boxes.empty()) << Shown(run);
    const QByteArray saved = ReadFile(target);
    EXPECT_EQ(saved, FirstFiveLines(run.logWhileOpen));
    // The name line proves that the file now holds the second run's result, not the first run's.
    EXPECT_TRUE(FromCp1251(saved).contains(QStringLiteral("Имя тестируемого: Пётр\r\n"))) << S(FromCp1251(saved));
}

TEST(SaveResult, aNameTypedWithoutExtensionGetsTxt)
{
    const struct {
        const char *name;
        int kind;
    } cases[] = {{"bericht", 1}, {"итоги", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WindowDriver d;
        d.completeRun(QStringLiteral("Мария"), AllSecond);
        const QString name = QString::fromUtf8(c.name);
        const SaveRun run = PressResult(d, SaveAs(d.dir() + QLatin1Char('/') + name, c.kind));
        EXPECT_TRUE(run.boxes.empty()) << Shown(run);
        // The folder holds only the name with .txt added, so no file without the extension is
        // written.
        EXPECT_EQ(OtherFiles(d), QStringList(name + QStringLiteral(".txt")));
        const QByteArray saved = ReadFile(d.dir() + QLatin1Char('/') + name + QStringLiteral(".txt"));
        EXPECT_EQ(saved, ExpectedSave(run.logWhileOpen, c.kind));
    }
}

TEST(SaveResult, aFailedSaveWarnsNamingTheFileAndKeepsTheLogAndTheButton)
{
    const struct {
        const char *what;
        const char *target; // inside the program directory; "plain.txt" is an ordinary file there
        int kind;
        const char *reason;
    } cases[] = {
        {"folder missing, full result", "missing/out.txt", 1, "не существует"},
        {"folder missing, short result", "missing/out.txt", 2, "не существует"},
        {"folder is a file, full result", "plain.txt/out.txt", 1, "это файл, а не папка"},
        {"folder is a file, short result", "plain.txt/out.txt", 2, "это файл, а не папка"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WindowDriver d;
        d.completeRun(QStringLiteral("Мария"), AllSecond);
        // The ordinary file is created after the run, so it stands in the path where a folder is
        // expected.
        WriteFile(d.dir() + QStringLiteral("/plain.txt"), "plain\r\n");
        const QString target = d.dir() + QLatin1Char('/') + QString::fromUtf8(c.target);

        const SaveRun run = PressResult(d, SaveAs(target, c.kind));
        ASSERT_TRUE(run.dialogShown);
        EXPECT_FALSE(run.stayedOpen);
        ASSERT_EQ(run.boxes.size(), 1u) << Shown(run);
        const Box &box = run.boxes.front();
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.modal);
        // The message must name the target in the platform's native form.
        EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(target))) << S(box.text);
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.reason))) << S(box.text);
        EXPECT_TRUE(InRussian(box.text)) << S(box.text);

        EXPECT_TRUE(d.form().Button4->isVisible()) << "the user must be able to try again";
        // A failed save leaves the log on disk exactly as it was while the dialog stood open.
        EXPECT_EQ(d.logBytes(), run.logWhileOpen);
        EXPECT_EQ(LogLines(d.logBytes()).size(), 31);
        EXPECT_FALSE(QFile::exists(target));
        // No temporary file remains after the failure.
        EXPECT_FALSE(QFile::exists(d.dir() + QStringLiteral("/velundra.tmp")));
    }
}

TEST(SaveResult, afterAFailedSaveASecondAttemptSucceeds)
{
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "full result" : "short result");
        WindowDriver d;
        d.completeRun(QStringLiteral("Мария"), AllSecond);
        const SaveRun failed = PressResult(d, SaveAs(d.dir() + QStringLiteral("/missing/out.txt"), kind));
        ASSERT_EQ(failed.boxes.size(), 1u) << Shown(failed);
        ASSERT_TRUE(d.form().Button4->isVisible());

        const QString target = d.dir() + QStringLiteral("/out.txt");
        const SaveRun run = PressResult(d, SaveAs(target, kind));
        EXPECT_TRUE(run.boxes.empty()) << Shown(run);
        // The failed press left the log on disk unchanged, so the retry sees the same bytes.
        EXPECT_EQ(run.logWhileOpen, failed.logWhileOpen);
        EXPECT_EQ(ReadFile(target), ExpectedSave(run.logWhileOpen, kind));
        ExpectLogEmptiedAndButtonHidden(d);
    }
}

TEST(SaveResult, aFolderNameInTheDialogOpensTheFolderInsteadOfReplacingIt)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Мария"), AllSecond);
    const QString folder = d.dir() + QStringLiteral("/results.txt");
    ASSERT_TRUE(QDir().mkdir(folder));
    bool stayedInFolder = false;
    const SaveRun run = PressResult(d, [&](QFileDialog &dialog) {
        SaveAs(folder, 1)(dialog);
        // The state is read after the first Return. The dialog must still be visible and showing
        // the folder, not closed onto it.
        stayedInFolder = dialog.isVisible() && dialog.directory().absolutePath() == folder;
        TypeName(dialog, QStringLiteral("inside.txt"));
        QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
    });
    EXPECT_TRUE(stayedInFolder);
    EXPECT_TRUE(run.boxes.empty()) << Shown(run);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The file is written inside the folder, and the folder itself stays a folder.
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/inside.txt")), run.logWhileOpen);
    ExpectLogEmptiedAndButtonHidden(d);
}

TEST(SaveResult, theSavedFileIsThisTestsResultWhateverLiesAtTheLogsPath)
{
    const struct {
        const char *what;
        QByteArray othersLog; // a new file in the log's place; none when empty
    } cases[] = {
        {"the log file removed", {}},
        {"another person's log in its place", "VELUNDRA\r\n\r\nanother person, another day\r\n"},
    };
    for (const auto &c : cases) {
        for (int kind : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (kind == 1 ? ", full result" : ", short result"));
            WindowDriver d;
            d.completeRun(Olga, AllSecond);
            // The open log keeps writing to the file it opened, whatever the path names now.
            ASSERT_TRUE(QFile::remove(d.logPath()));
            if (!c.othersLog.isEmpty())
                WriteFile(d.logPath(), c.othersLog);
            const QString target = d.dir() + QStringLiteral("/out.txt");
            const SaveRun run = PressResult(d, SaveAs(target, kind));
            EXPECT_TRUE(run.boxes.empty()) << Shown(run);
            const QByteArray saved = ReadFile(target);
            // The saved result matches this run's golden whether the log's path is now empty or
            // names another person's file.
            EXPECT_EQ(MaskDate(saved), ExpectedOlgaSave(kind)) << S(FromCp1251(saved));
            ExpectLogEmptiedAndButtonHidden(d);
        }
    }
}

// The user's file holds the result even where it shares a path with a file of the program's own.
TEST(SaveResult, ontoTheLogOrTheTemporaryFileTheUsersFileHoldsTheResult)
{
    const struct {
        const char *what;
        const char *name;
        bool linkToLog;
    } cases[] = {
        {"the log's own path", "velundra.log", false},
        {"a link to the log", "link.txt", true},
        {"the temporary file's path", "velundra.tmp", false},
    };
    for (const auto &c : cases) {
        for (int kind : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (kind == 1 ? ", full result" : ", short result"));
            WindowDriver d;
            d.completeRun(Olga, AllSecond);
            const QString target = d.dir() + QLatin1Char('/') + QString::fromUtf8(c.name);
            if (c.linkToLog) {
                // link.txt points at the log, so writing the target also writes through to the
                // log.
                ASSERT_TRUE(QFile::link(d.logPath(), target));
            }
            const SaveRun run = PressResult(d, SaveAs(target, kind));
            EXPECT_TRUE(run.boxes.empty()) << Shown(run);
            // The button is hidden, so the save counted as a success.
            EXPECT_FALSE(d.form().Button4->isVisible());
            EXPECT_EQ(MaskDate(ReadFile(target)), ExpectedOlgaSave(kind)) << S(FromCp1251(ReadFile(target)));
            d.form().close();
            // Closing the window must not change the user's file, even when the log's own path is
            // the target.
            EXPECT_EQ(MaskDate(ReadFile(target)), ExpectedOlgaSave(kind)) << "after the window closed";
            // When the target is the temporary file's path, that file is the user's saved result,
            // so its absence is not checked.
            if (QString::fromUtf8(c.name) != QLatin1String(TempFileName)) {
                EXPECT_FALSE(QFile::exists(d.dir() + QStringLiteral("/velundra.tmp")));
            }
        }
    }
}

// Files may grow to a small size only, as on a full disk: writes past it fail.
class FileSizeLimit {
public:
    // The current limits are saved first so that lift can restore them. SIGXFSZ is ignored so that
    // a write past the limit fails instead of ending the process. Only the soft limit changes; the
    // hard limit stays as it was.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not the end of the process
        const rlimit limit = {bytes, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The destructor lifts the limit if the test did not, so a failing case cannot leave the limit
    // on.
    ~FileSizeLimit() { lift(); }
    // Lifting more than once does nothing after the first time, so both the test and the
    // destructor may call it.
    void lift()
    {
        if (lifted_)
            return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
        lifted_ = true;
    }

private:
    rlimit saved_ = {};
    void (*previousHandler_)(int) = nullptr;
    bool lifted_ = false;
};

TEST(SaveResult, aLogThatTheDiskCouldNotTakeIsSavedWhole)
{
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind == 1 ? "full result" : "short result");
        WindowDriver d;
        // The limit is set after the driver is made and before the run, so the run's log cannot
        // grow past 100 bytes.
        FileSizeLimit full(100);
        d.completeRun(Olga, AllSecond);
        const QString target = d.dir() + QStringLiteral("/out.txt");
        // The result button writes out the log before the dialog opens; the disk has room again for the save.
        const SaveRun run = PressResult(d, [&](QFileDialog &dialog) {
            // The limit is lifted inside the fill, after the button has written out the log and
            // before the save.
            full.lift();
            SaveAs(target, kind)(dialog);
        });
        EXPECT_LE(run.logWhileOpen.size(), 100) << "the log on disk is cut short";
        EXPECT_TRUE(run.boxes.empty()) << Shown(run);
        // The whole golden comes back from a log cut to 100 bytes on disk, so the result is taken
        // from memory.
        EXPECT_EQ(MaskDate(ReadFile(target)), ExpectedOlgaSave(kind)) << S(FromCp1251(ReadFile(target)));
        ExpectLogEmptiedAndButtonHidden(d);
    }
}

// Whatever lies at the log's path, and whether or not the log could be written, the result is this test's
// own and is saved from memory; the file at the log's path belongs to someone else and is left as it is.
TEST(SaveResult, withoutALogFileOfThisTestTheResultIsSavedAndTheirFileKept)
{
    enum Setup { HeldByAnotherCopy, LinkToAFile, LinkToNothing, ReadOnlyForeignLog, Folder, Fifo };
    const struct {
        const char *what;
        Setup setup;
    } cases[] = {
        {"log held by another running copy", HeldByAnotherCopy},
        {"a link to another file at the log's path", LinkToAFile},
        {"a link to nothing at the log's path", LinkToNothing},
        {"read-only log of another user", ReadOnlyForeignLog},
        {"a folder at the log's path", Folder},
        {"a FIFO at the log's path", Fifo},
    };
    const QByteArray theirs = "VELUNDRA\r\n\r\nsomeone else's result\r\n";
    for (const auto &c : cases) {
        for (int kind : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (kind == 1 ? ", full result" : ", short result"));
            WindowDriver d;
            QTemporaryDir elsewhere;
            const QString linked = elsewhere.filePath(QStringLiteral("precious.txt"));
            // Both holders are emplaced only in the cases that need them. Each is released when
            // its case's scope ends.
            std::optional<OtherHolder> other;
            std::optional<UnprivilegedUser> unprivileged;
            switch (c.setup) {
            case HeldByAnotherCopy:
                WriteFile(d.logPath(), theirs);
                other.emplace(d.logPath());
                ASSERT_TRUE(other->lock());
                break;
            case LinkToAFile:
                WriteFile(linked, theirs);
                ASSERT_TRUE(QFile::link(linked, d.logPath()));
                break;
            case LinkToNothing:
                ASSERT_TRUE(QFile::link(linked, d.logPath()));
                break;
            case ReadOnlyForeignLog:
                // Files made here are root's when the tests run as root: another user's, read-only to nobody.
                WriteFile(d.logPath(), theirs);
                // The log is made read-only for owner, group and others.
                QFile::setPermissions(d.logPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
                QFile::setPermissions(d.dir(), QFileDevice::Permissions(0x7777)); // the folder is writable
                unprivileged.emplace();
                // If the log can still be written here, the case would test nothing, so it stops.
                ASSERT_FALSE(CanWrite(d.logPath())) << "the log is writable after all";
                break;
            case Folder:
                ASSERT_TRUE(QDir().mkdir(d.logPath()));
                break;
            case Fifo:
                ASSERT_EQ(::mkfifo(QFile::encodeName(d.logPath()).constData(), 0644), 0);
                break;
            }
            d.completeRun(Olga, AllSecond);
            // In every setup, this run has no log file of its own open.
            EXPECT_FALSE(LogIsOpen());
            const QString target = d.dir() + QStringLiteral("/out.txt");
            const SaveRun run = PressResult(d, SaveAs(target, kind));
            EXPECT_TRUE(run.dialogShown);
            EXPECT_TRUE(run.boxes.empty()) << Shown(run);
            EXPECT_EQ(MaskDate(ReadFile(target)), ExpectedOlgaSave(kind)) << S(FromCp1251(ReadFile(target)));
            EXPECT_FALSE(d.form().Button4->isVisible());
            EXPECT_FALSE(QFile::exists(d.dir() + QStringLiteral("/velundra.tmp")));
            d.form().close();
            // The unprivileged user is dropped before the checks that read the files at the log's
            // path.
            unprivileged.reset();

            switch (c.setup) {
            case HeldByAnotherCopy:
            case ReadOnlyForeignLog:
                EXPECT_EQ(d.logBytes(), theirs);
                break;
            case LinkToAFile:
            case LinkToNothing:
                EXPECT_TRUE(QFileInfo(d.logPath()).isSymLink());
                EXPECT_EQ(QFile::exists(linked), c.setup == LinkToAFile);
                // A link to a file leaves that file's bytes as they were, and a link to nothing
                // does not create its target.
                EXPECT_EQ(ReadFile(linked), c.setup == LinkToAFile ? theirs : QByteArray());
                break;
            case Folder:
                // The folder at the log's path is still empty, so nothing was written into it.
                EXPECT_TRUE(QDir(d.logPath()).isEmpty());
                break;
            case Fifo: {
                struct stat st = {};
                // The FIFO is still in place and was not replaced.
                EXPECT_TRUE(::lstat(QFile::encodeName(d.logPath()).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
                break;
            }
            }
        }
    }
}

// The dialog has two kinds; should it ever report another, nothing is written and the result is kept.
TEST(WriteResultFailure, anUnknownKindIsAFailureThatWritesNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.txt"));
    for (int kind : {0, 3}) {
        SCOPED_TRACE(kind);
        // WriteResult takes the log bytes, the temporary path, the target and the kind. It returns
        // a message, and an empty one means success.
        const QString error = WriteResult("VELUNDRA\r\n", dir.filePath(QStringLiteral("velundra.tmp")), target, kind);
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(target))) << S(error);
        EXPECT_TRUE(InRussian(error)) << S(error);
        // An empty folder shows that neither the temporary file nor the target was created.
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

TEST(WriteResultFailure, aFolderAsTargetIsReportedAndLeftAlone)
{
    QTemporaryDir dir;
    // The log has six lines, so a short result differs from the full one.
    const QByteArray log = "VELUNDRA\r\n\r\nline 3\r\nline 4\r\nline 5\r\nline 6\r\n";
    const QString temp = dir.filePath(QStringLiteral("velundra.tmp"));
    const QString folder = dir.filePath(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (int kind : {1, 2}) {
        const QString message = WriteResult(log, temp, folder, kind);
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(folder))) << S(message);
        EXPECT_TRUE(message.contains(QStringLiteral("папка"))) << S(message);
        EXPECT_TRUE(InRussian(message)) << S(message);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        // The folder is still empty, so nothing was written inside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_FALSE(QFile::exists(temp));
    }
}

TEST(WriteResultFailure, readOnlyFileOrFolderIsReported)
{
    QTemporaryDir dir;
    // Others may enter the folder, so that the check may run as an unprivileged user.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther);
    const QByteArray log = "VELUNDRA\r\n";
    // This folder is writable by everyone, so the temporary file can be created and any failure
    // comes from the target alone.
    const QString program = dir.filePath(QStringLiteral("program")); // where the temporary file may go
    QDir().mkdir(program);
    QFile::setPermissions(program, QFileDevice::Permissions(0x7777)); // everyone may write
    const QString temp = program + QStringLiteral("/velundra.tmp");
    const QString readOnlyFile = dir.filePath(QStringLiteral("locked.txt"));
    WriteFile(readOnlyFile, "keep me\r\n");
    QFile::setPermissions(readOnlyFile, QFile::ReadOwner | QFile::ReadOther);
    const QString readOnlyFolder = dir.filePath(QStringLiteral("locked"));
    QDir().mkdir(readOnlyFolder);
    QFile::setPermissions(readOnlyFolder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const struct {
        const char *what;
        QString target;
        const char *reason;
    } cases[] = {
        {"read-only file", readOnlyFile, "нет прав на запись в этот файл"},
        {"read-only folder", readOnlyFolder + QStringLiteral("/out.txt"), "нет прав на запись в папку"},
    };
    // The user is switched only after the whole setup, which needs the original rights.
    UnprivilegedUser unprivileged;
    // If the read-only file can still be written, permissions do not apply and the checks would
    // pass for the wrong reason.
    ASSERT_FALSE(CanWrite(readOnlyFile)) << "permissions do not apply";
    for (const auto &c : cases) {
        for (int kind : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (kind == 1 ? ", full result" : ", short result"));
            const QString message = WriteResult(log, temp, c.target, kind);
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(c.target))) << S(message);
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << S(message);
            EXPECT_TRUE(InRussian(message)) << S(message);
            // No temporary file is left after either failure.
            EXPECT_FALSE(QFile::exists(temp));
        }
    }
    // The read-only file keeps its bytes, and no file appears inside the read-only folder.
    EXPECT_EQ(ReadFile(readOnlyFile), QByteArray("keep me\r\n"));
    EXPECT_FALSE(QFile::exists(readOnlyFolder + QStringLiteral("/out.txt")));
}

TEST(SaveResult, aVeryLongFileNameGetsAClearMessage)
{
    const struct {
        const char *what;
        QString name;
    } cases[] = {
        {"300 Latin letters", QString(296, QLatin1Char('a')) + QStringLiteral(".txt")},
        {"200 Cyrillic letters, 400 bytes", QString(196, QChar(0x0436)) + QStringLiteral(".txt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WindowDriver d;
        d.completeRun(QStringLiteral("Мария"), AllSecond);
        const QString target = d.dir() + QLatin1Char('/') + c.name;
        // The dialog may keep itself open to let the name be corrected; the user then gives up.
        bool keptOpen = false;
        const SaveRun run = PressResult(d, [&](QFileDialog &dialog) {
            SaveAs(target, 1)(dialog);
            keptOpen = dialog.isVisible();
            if (keptOpen)
                Cancel()(dialog);
        });
        ASSERT_TRUE(run.dialogShown);
        // Exactly one box must appear, whether the dialog or the program refused the name.
        ASSERT_EQ(run.boxes.size(), 1u) << (keptOpen ? "the dialog refused the name without a word" : Shown(run));
        EXPECT_TRUE(run.boxes.front().text.contains(QStringLiteral("длинн"))) << S(run.boxes.front().text);
        EXPECT_TRUE(InRussian(run.boxes.front().text)) << S(run.boxes.front().text);
        EXPECT_EQ(OtherFiles(d), QStringList());
        // The log and button checks apply only when the dialog did close and the save was tried.
        if (!keptOpen) {
            EXPECT_TRUE(d.form().Button4->isVisible());
            EXPECT_EQ(LogLines(d.logBytes()).size(), 31);
        }
    }
}

TEST(WriteResultShort, alwaysFiveLinesWhateverTheLogsLineEnds)
{
    const struct {
        const char *what;
        QByteArray log;
        QByteArray expected;
    } cases[] = {
        {"fewer than five lines", "VELUNDRA\r\n\r\nT\r\n", "VELUNDRA\r\n\r\nT\r\n\r\n\r\n"},
        {"lone LF ends a line too", "a\nb\r\nc\nd\ne\nf\n", "a\r\nb\r\nc\r\nd\r\ne\r\n"},
        {"last line unterminated", "a\r\nb", "a\r\nb\r\n\r\n\r\n\r\n"},
        {"lone CR stays inside its line", "a\rb\r\nc\r\n", "a\rb\r\nc\r\n\r\n\r\n\r\n"},
        {"a line longer than any buffer is taken whole", QByteArray(100000, 'x') + "\r\ny\r\n",
         QByteArray(100000, 'x') + "\r\ny\r\n\r\n\r\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString temp = dir.filePath(QStringLiteral("velundra.tmp"));
        const QString target = dir.filePath(QStringLiteral("short.txt"));
        // An empty message means the short write succeeded.
        EXPECT_EQ(S(WriteResult(c.log, temp, target, 2)), "");
        // A log with fewer than five lines is padded with empty CR LF lines. A lone LF ends a line
        // and is written as CR LF, while a lone CR stays inside its line.
        EXPECT_EQ(ReadFile(target), c.expected);
        // The temporary file is gone after a successful short write too.
        EXPECT_FALSE(QFile::exists(temp));
    }
}
