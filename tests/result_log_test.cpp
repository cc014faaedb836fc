// The result log beside the program: its bytes after a run, and what it holds whenever the window closes.

#include "flow/state.h"
#include "tests/support/driver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>


#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// A file system without open file description locks, while lockError is set: fcntl answers every request
// for such a lock with that error. Everything else goes to the system unchanged.
static int lockError = 0;

// Only F_OFD_SETLK is failed; every other command, the waiting and querying lock commands
// included, passes through. The request goes to the kernel through syscall(SYS_fcntl) rather than
// a libc call, because the libc name fcntl is replaced below and calling it would come back here.
static int PassFcntl(int fd, int cmd, void *arg)
{
    if (lockError != 0 && cmd == F_OFD_SETLK) {
        errno = lockError;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fcntl, fd, cmd, arg));
}

// This C-linkage definition in the test binary takes the place of the C library's fcntl for the
// program code linked in with it. The one variadic argument is always read as a pointer and handed
// on as it is.
extern "C" int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    return PassFcntl(fd, cmd, arg);
}

// fcntl64 is the name that large-file builds call, so it is replaced the same way and shares the
// same switch.
extern "C" int fcntl64(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    return PassFcntl(fd, cmd, arg);
}

namespace {

// Turns Qt strings into std::string so that gtest comparisons and failure messages print readable
// text.
std::string S(const QString &s)
{
    return s.toStdString();
}

// Choice functions take the question number and return the answer to pick, 1 or 2.
int AllSecond(int)
{
    return 2;
}

int AllFirst(int)
{
    return 1;
}

// Rational, extravert, intuitive, logical: "Дж. Лондон".
int JackLondon(int n)
{
    // Questions 1 to 30 get the first answer, and every later question gets the second.
    return n <= 30 ? 1 : 2;
}

// Pole slots that the all-second run ("Бальзак") walks through, stage by stage.
constexpr int balzacSlots[DichotomyCount] = {1, 3, 5, 7, 9, 11, 12, 15};

// Compares the masked log with a golden file; a mismatch leaves the actual bytes beside the other
// temporary files, for inspection.
void ExpectMatchesGolden(const QByteArray &log, const QString &golden)
{
    // Masking comes first, so the run's own date never decides the match; the golden files hold
    // the masked form.
    const QByteArray actual = MaskDate(log);
    const QByteArray expected = GoldenFile(golden);
    if (actual == expected)
        return;
    // The kept file is named after the golden file in the system temporary folder, so a later
    // failure of the same case overwrites it.
    const QString keep = QDir::temp().filePath(QStringLiteral("velundra-actual-") + golden);
    QFile file(keep);
    if (file.open(QIODevice::WriteOnly))
        file.write(actual);
    // Both sides are decoded from CP1251 so that the Cyrillic lines read as text in the failure
    // output.
    ADD_FAILURE() << "log differs from golden " << S(golden) << " (actual kept as " << S(keep) << ")\n"
                  << "actual:\n" << S(FromCp1251(actual)) << "\nexpected:\n" << S(FromCp1251(expected));
}

// Fails the test if any modal box or dialog opens, and closes it so that the test goes on.
void FailOnAnyModal(bool *seen)
{
    // When a modal opens, the flag is set and the modal is closed, so the code that opened it can
    // return and the run continues to its end. The caller checks the flag afterwards.
    OnNextModal([seen](QWidget *modal) {
        *seen = true;
        modal->close();
    });
}

// The start screen is recognised by the step counter back at 1 and by which buttons show.
void ExpectBackOnTheStartScreen(TForm1 &f)
{
    EXPECT_EQ(stepNo, 1);
    EXPECT_TRUE(f.Button1->isVisible());
    EXPECT_TRUE(f.Button4->isVisible());
    EXPECT_FALSE(f.Button2->isVisible());
}

// One golden run: tag names the test instance, golden is the expected file, name is what is typed,
// and choice picks each answer.
struct GoldenCase {
    const char *tag;
    const char *golden;
    const char *name;
    int (*choice)(int);
};

// gtest prints a parameter through this, so failures show only the short tag.
void PrintTo(const GoldenCase &c, std::ostream *os)
{
    *os << c.tag;
}

// The cases cover a Cyrillic name with all second answers, an empty name with all first answers,
// and a name with blanks around it and mixed letters, digits and signs under the split choice.
const GoldenCase goldenCases[] = {
    {"BalzacCyrillicName", "log_balzac_cyrillic_name.txt", "Ольга Сергеевна", AllSecond},
    {"HugoEmptyName", "log_hugo_empty_name.txt", "", AllFirst},
    {"JackLondonBlanksAroundName", "log_jack_london.txt", "  Jack Ёлкин №7 ", JackLondon},
};

class WholeLog : public ::testing::TestWithParam<GoldenCase> {};

class ClosingAfterPresses : public ::testing::TestWithParam<int> {};

enum class Unwritable { ReadOnlyDirectory, LogPathIsADirectory, ProgramDirectoryGone, LinkToAnotherFile, FifoWithAReader };

// The names also serve as test instance names, which gtest accepts only as letters, digits and
// underscores.
const char *UnwritableName(Unwritable how)
{
    switch (how) {
    case Unwritable::ReadOnlyDirectory: return "readOnlyDirectory";
    case Unwritable::LogPathIsADirectory: return "logPathIsADirectory";
    case Unwritable::ProgramDirectoryGone: return "programDirectoryGone";
    case Unwritable::LinkToAnotherFile: return "linkToAnotherFile";
    case Unwritable::FifoWithAReader: return "fifoWithAReader";
    }
    return "unknown";
}

void PrintTo(Unwritable how, std::ostream *os)
{
    *os << UnwritableName(how);
}

class UnwritableLog : public ::testing::TestWithParam<Unwritable> {};

} // namespace

// The date line is checked separately from the golden comparison because masking hides it. Line
// index 4 must start with the label and hold something after it.
TEST_P(WholeLog, completeRunMatchesGoldenByteForByte)
{
    const GoldenCase &c = GetParam();
    WindowDriver d;
    d.completeRun(QString::fromUtf8(c.name), c.choice);
    d.form().close();
    const QByteArray log = d.logBytes();
    ExpectMatchesGolden(log, QString::fromLatin1(c.golden));
    const QList<QByteArray> lines = LogLines(log);
    ASSERT_EQ(lines.size(), 31);
    const QString label = QStringLiteral("Дата проведения теста: ");
    const QString dateLine = FromCp1251(lines[4]);
    EXPECT_TRUE(dateLine.startsWith(label) && dateLine.size() > label.size()) << S(dateLine);
}

INSTANTIATE_TEST_SUITE_P(ResultLog, WholeLog, ::testing::ValuesIn(goldenCases),
                         [](const ::testing::TestParamInfo<GoldenCase> &info) { return std::string(info.param.tag); });

// The name is typed and every question answered, then the walk stops after the given number of
// presses and the window closes at that point.
TEST_P(ClosingAfterPresses, leavesTheLinesWrittenSoFarEachTerminated)
{
    const int presses = GetParam();
    WindowDriver d;
    d.typeName(QStringLiteral("Ольга Сергеевна"));
    d.answerAll(AllSecond);
    d.walk(presses);
    d.form().close();

    const QByteArray log = MaskDate(d.logBytes());
    // There are 5 header lines, 3 per stage walked (at most DichotomyCount of them), and 2 more
    // once the walk goes past the last stage. For example, 3 presses give 5 + 9 = 14 lines;
    // balzacSlots lists eight stages, and 5 + 24 + 2 = 31, the golden's count.
    const qsizetype expectedLines = 5 + 3 * qMin(presses, DichotomyCount) + (presses > DichotomyCount ? 2 : 0);
    const QList<QByteArray> lines = LogLines(log);
    ASSERT_EQ(lines.size(), expectedLines);
    EXPECT_TRUE(log.endsWith("\r\n"));
    EXPECT_EQ(log.count("\r\n"), expectedLines) << "every line ends in CR LF";
    // Counting CR on its own, besides CR LF, catches a CR that has no LF after it.
    EXPECT_EQ(log.count('\r'), expectedLines) << "no line holds a lone CR";
    const QList<QByteArray> full = LogLines(GoldenFile(QStringLiteral("log_balzac_cyrillic_name.txt")));
    ASSERT_EQ(full.size(), 31);
    // Closing early must not change the earlier lines, so the partial log is compared against the
    // start of the full golden file.
    for (qsizetype i = 0; i < expectedLines; ++i)
        EXPECT_EQ(S(FromCp1251(lines[i])), S(FromCp1251(full[i]))) << "line " << i + 1;
    // After 0 presses the last line is a header line, and after DichotomyCount + 1 presses it is a
    // closing line, so only the stage presses are checked here.
    if (presses >= 1 && presses <= DichotomyCount) {
        EXPECT_EQ(FromCp1251(lines.last()), poleText[balzacSlots[presses - 1]]) << "the last line is the stage's description";
    }
}

// Range excludes its end, so the parameters run from 0 to DichotomyCount + 1 presses.
INSTANTIATE_TEST_SUITE_P(ResultLog, ClosingAfterPresses, ::testing::Range(0, DichotomyCount + 2),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "after" + std::to_string(info.param) + "presses";
                         });

// The second run's log replaces the first run's completely, so the file matches the second run's
// golden alone.
TEST(ResultLog, twoRunsWithoutSave_keepOnlyTheSecond)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Ольга Сергеевна"), AllSecond);
    d.completeRun(QString(), AllFirst);
    d.form().close();
    ExpectMatchesGolden(d.logBytes(), QStringLiteral("log_hugo_empty_name.txt"));
}

TEST(ResultLog, secondRunsQuestions_leaveTheFirstRunsLogUntilItsQuestionSixty)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Ольга Сергеевна"), AllSecond);
    d.clickStart();
    // The loop answers QuestionCount - 1 questions, so it stops on the last question without
    // answering it.
    for (int n = 1; n < QuestionCount; ++n) {
        d.choose(1);
        d.clickNext();
    }
    ASSERT_EQ(stepNo, 60); // question 60 shown, not yet answered
    d.form().close();
    ExpectMatchesGolden(d.logBytes(), QStringLiteral("log_balzac_cyrillic_name.txt"));
}

// Next is pressed 34 times without any answer being chosen; the step counter still reaches 35.
TEST(ResultLog, closingDuringTheFirstRunsQuestions_createsNoLog)
{
    WindowDriver d;
    d.clickStart();
    for (int n = 1; n < 35; ++n)
        d.clickNext();
    ASSERT_EQ(stepNo, 35);
    d.form().close();
    EXPECT_FALSE(d.logExists());
}

TEST(ResultLog, closingDuringTheFirstRunsQuestions_leavesAnOldLogUntouched)
{
    WindowDriver d;
    // The bytes written here must come back unchanged, down to each line end.
    const QByteArray old = "VELUNDRA\r\n\r\nold run\r\n";
    WriteFile(d.logPath(), old);
    d.clickStart();
    for (int n = 1; n < 35; ++n)
        d.clickNext();
    d.form().close();
    EXPECT_EQ(d.logBytes(), old);
}

TEST(ResultLog, longestDescription_isOneLine)
{
    WindowDriver d;
    d.completeRun(QStringLiteral("Ольга Сергеевна"), AllSecond);
    d.form().close();
    const QList<QByteArray> lines = LogLines(d.logBytes());
    // Stage 3 occupies indexes 11 to 13, after the 5 header lines and 3 lines for each of the two
    // earlier stages; index 12 holds the pole name.
    ASSERT_EQ(lines.size(), 31);
    // Stage 3 of this run shows the intuitive pole, slot 5, the longest description.
    EXPECT_EQ(S(FromCp1251(lines[12])), "Интуитивный");
    // This confirms that slot 5 is at least as long as every other slot, so that checking it
    // covers the worst case.
    for (int slot = 0; slot < PoleCount; ++slot)
        ASSERT_LE(poleText[slot].size(), poleText[5].size()) << "slot " << slot << " is longer than slot 5";
    // The description must sit whole on the one line after the name, with no break inside it.
    EXPECT_EQ(FromCp1251(lines[13]), poleText[5]);
}

// A whole test, walk-through and reset included, in which no message box may open; then the window closes.
static void RunWholeTestWithoutAnyMessage(WindowDriver &d)
{
    bool modalSeen = false;
    FailOnAnyModal(&modalSeen);
    d.typeName(QStringLiteral("Ольга"));
    d.answerAll(AllSecond);
    EXPECT_EQ(S(d.form().windowTitle()), "Результат теста - вы Бальзак");
    // One press past the last stage takes the window back to the start screen.
    d.walk(DichotomyCount + 1);
    ExpectBackOnTheStartScreen(d.form());
    d.form().close();
    EXPECT_FALSE(modalSeen);
}

TEST_P(UnwritableLog, testRunsThroughToTheStartScreenWithNoLogAndNoMessage)
{
    WindowDriver d;
    const QString dir = d.dir();
    // The unprivileged user is only emplaced for the read-only case, after the permissions are
    // set.
    std::optional<UnprivilegedUser> unprivileged;
    QTemporaryDir elsewhere;
    const QString linked = elsewhere.filePath(QStringLiteral("precious.txt"));
    const QByteArray precious = "not a log\r\n";
    // The reader stays -1 unless the FIFO case opens one.
    int reader = -1;
    switch (GetParam()) {
    case Unwritable::ReadOnlyDirectory: {
        // Every write bit of the folder is removed; read and enter bits stay for everyone.
        ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                   | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        unprivileged.emplace();
        QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
        // A probe file that can still be opened means permissions do not apply here, so the case
        // stops instead of passing for the wrong reason.
        ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder is writable after all";
        break;
    }
    case Unwritable::LogPathIsADirectory:
        ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("velundra.log")));
        break;
    case Unwritable::ProgramDirectoryGone:
        // This removes the whole folder the driver gives the program, the log's folder included.
        ASSERT_TRUE(QDir(dir).removeRecursively());
        break;
    case Unwritable::LinkToAnotherFile:
        WriteFile(linked, precious);
        ASSERT_TRUE(QFile::link(linked, d.logPath()));
        break;
    case Unwritable::FifoWithAReader:
        // With a reader at the other end, opening it for writing would succeed and feed the log to it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(d.logPath()).constData(), 0644), 0);
        reader = ::open(QFile::encodeName(d.logPath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        break;
    }

    RunWholeTestWithoutAnyMessage(d);
    // The unprivileged user is released before the checks and before the folder's permissions are
    // restored below.
    unprivileged.reset();

    switch (GetParam()) {
    case Unwritable::ReadOnlyDirectory:
        EXPECT_FALSE(d.logExists());
        // Owner write is restored so the temporary folder can be removed afterwards.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        break;
    case Unwritable::LogPathIsADirectory:
        EXPECT_TRUE(QFileInfo(d.logPath()).isDir());
        // An empty folder shows that nothing was written into it.
        EXPECT_TRUE(QDir(d.logPath()).isEmpty());
        break;
    case Unwritable::ProgramDirectoryGone:
        EXPECT_FALSE(QFileInfo::exists(dir));
        break;
    case Unwritable::LinkToAnotherFile:
        EXPECT_TRUE(QFileInfo(d.logPath()).isSymLink());
        EXPECT_EQ(ReadFile(linked), precious);
        break;
    case Unwritable::FifoWithAReader: {
        char byte = 0;
        // With the pipe empty, read returns 0 when no writer remains and -1 with EAGAIN when one
        // does; only a positive count means log bytes arrived.
        EXPECT_LE(::read(reader, &byte, 1), 0) << "the log went into the pipe";
        ::close(reader);
        struct stat st = {};
        // lstat looks at the path itself, so this fails if the FIFO was replaced, including by a
        // link.
        EXPECT_TRUE(::lstat(QFile::encodeName(d.logPath()).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(ResultLog, UnwritableLog,
                         ::testing::Values(Unwritable::ReadOnlyDirectory, Unwritable::LogPathIsADirectory,
                                           Unwritable::ProgramDirectoryGone, Unwritable::LinkToAnotherFile,
                                           Unwritable::FifoWithAReader),
                         [](const ::testing::TestParamInfo<Unwritable> &info) {
                             return std::string(UnwritableName(info.param));
                         });

TEST(ResultLog, logHeldByAnotherWriter_isLeftUntouchedAndTheTestRunsOn)
{
    WindowDriver d;
    const QByteArray theirs = "someone else's log\r\n";
    WriteFile(d.logPath(), theirs);
    // The other holder takes the lock on the existing file before the run starts.
    OtherHolder other(d.logPath());
    ASSERT_TRUE(other.lock());

    RunWholeTestWithoutAnyMessage(d);
    EXPECT_EQ(d.logBytes(), theirs);
}

// After a complete run, another holder cannot take the lock, yet a plain read-only open still
// succeeds. Once the window closes, the same lock attempt succeeds, so the program holds its lock
// until it closes.
TEST(ResultLog, openLog_refusesOtherWritersUntilTheWindowCloses)
{
    WindowDriver d;
    d.typeName(QStringLiteral("Ольга"));
    d.answerAll(AllSecond);
    d.walk(DichotomyCount + 1); // the log stays open after the run
    {
        OtherHolder other(d.logPath());
        EXPECT_FALSE(other.lock());
        QFile reader(d.logPath());
        EXPECT_TRUE(reader.open(QIODevice::ReadOnly)) << "readers are welcome";
    }
    d.form().close();
    OtherHolder other(d.logPath());
    EXPECT_TRUE(other.lock());
}

// Only another holder of the lock keeps the log away; a file system without these locks gets it all the same.
TEST(ResultLog, lockErrors_onlyAnotherHolderKeepsTheFileAsItWas)
{
    // ENOLCK, EINVAL and EOPNOTSUPP stand for a file system without these locks, and the log is
    // still written. EAGAIN and EACCES are what fcntl reports for a lock held elsewhere, and the
    // old file must stay.
    const struct {
        int error;
        bool logged;
    } cases[] = {{ENOLCK, true}, {EINVAL, true}, {EOPNOTSUPP, true}, {EAGAIN, false}, {EACCES, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        WindowDriver d;
        const QByteArray theirs = "someone else's log\r\n";
        WriteFile(d.logPath(), theirs);
        // Set before the run, so every lock request during it fails. It is cleared right after the
        // window closes, so later cases and cleanup reach the real fcntl.
        lockError = c.error;
        d.completeRun(QStringLiteral("Ольга Сергеевна"), AllSecond);
        d.form().close();
        lockError = 0;
        if (c.logged)
            ExpectMatchesGolden(d.logBytes(), QStringLiteral("log_balzac_cyrillic_name.txt"));
        else
            EXPECT_EQ(d.logBytes(), theirs);
    }
}
