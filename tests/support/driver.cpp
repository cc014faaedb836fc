#include "tests/support/driver.h"

#include "flow/state.h"
#include "results/resultlog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSettings>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts the windows made; a handler armed for an earlier one stops looking.
int windowGeneration = 0;

// The program's unit-level state and settings as at program start, so that each case of a test program
// starts alike whether it runs in a process of its own or after other cases.
void ResetProgramState()
{
    stepNo = 1;
    answers.fill(false);
    scaleSum.fill(0);
    testResult = TResult();
    resultLine.clear();
    ResetLog();
    QSettings(QStringLiteral("Velundra"), QStringLiteral("Velundra")).clear();
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).clear(); // Qt's own dialogs remember things
}

} // namespace

WindowDriver::WindowDriver()
{
    ++windowGeneration;
    ResetProgramState();
    SetProgramDir(dir_.path());
    form_ = std::make_unique<TForm1>();
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get()))
        ADD_FAILURE() << "the main window was not shown";
    QApplication::setActiveWindow(form_.get());
}

WindowDriver::~WindowDriver()
{
    if (form_ && form_->isVisible())
        form_->close();
    ++windowGeneration;
}

QString WindowDriver::logPath() const
{
    return dir_.filePath(QStringLiteral("velundra.log"));
}

QByteArray WindowDriver::logBytes() const
{
    return ReadFile(logPath());
}

bool WindowDriver::logExists() const
{
    return QFile::exists(logPath());
}

void WindowDriver::click(QAbstractButton *button)
{
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString() << " is hidden";
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowDriver::clickStart()
{
    click(form_->Button1);
}

void WindowDriver::clickNext()
{
    click(form_->Button2);
}

void WindowDriver::clickBack()
{
    click(form_->Button3);
}

void WindowDriver::clickResult()
{
    click(form_->Button4);
}

void WindowDriver::choose(int which)
{
    QRadioButton *radio = which == 1 ? form_->RadioButton1 : form_->RadioButton2;
    // The centre of a wide radio button lies outside its clickable text.
    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, radio->height() / 2));
}

void WindowDriver::typeName(const QString &text)
{
    QLineEdit *edit = form_->LabeledEdit1;
    edit->setFocus();
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void WindowDriver::pressKey(int key, QWidget *target)
{
    if (!target)
        target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
    QTest::keyClick(target, static_cast<Qt::Key>(key));
}

void WindowDriver::rightClick(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, widget->mapToGlobal(centre));
    // What the platform turns a right click into.
    QApplication::sendEvent(widget, &event);
}

void WindowDriver::answerAll(const std::function<int(int n)> &choice)
{
    clickStart();
    for (int n = 1; n <= QuestionCount; ++n) {
        choose(choice(n));
        clickNext();
    }
}

void WindowDriver::walk(int presses)
{
    for (int i = 0; i < presses; ++i)
        clickNext();
}

void WindowDriver::completeRun(const QString &name, const std::function<int(int n)> &choice)
{
    form_->LabeledEdit1->clear();
    typeName(name);
    answerAll(choice);
    walk(DichotomyCount + 1);
}

namespace {

void OnNextModal(int generation, const std::function<void(QWidget *modal)> &handler)
{
    QTimer::singleShot(0, [generation, handler] {
        if (generation != windowGeneration)
            return; // its window is gone, and with it whatever the handler refers to
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            OnNextModal(generation, handler); // not open yet: look again on the next turn of the loop
            return;
        }
        handler(modal);
    });
}

} // namespace

void OnNextModal(const std::function<void(QWidget *modal)> &handler)
{
    OnNextModal(windowGeneration, handler);
}

QByteArray ReadFile(const QString &path)
{
    // Only a regular file: opening a FIFO to read would wait for a writer.
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray GoldenFile(const QString &name)
{
    return ReadFile(QStringLiteral(VELUNDRA_GOLDEN_DIR "/") + name);
}

QByteArray MaskDate(QByteArray log)
{
    // "Дата проведения теста: " in Windows-1251.
    const QByteArray label = QByteArray::fromHex("c4e0f2e020eff0eee2e5e4e5ede8ff20f2e5f1f2e03a20");
    const qsizetype start = log.indexOf(label);
    if (start < 0)
        return log;
    const qsizetype value = start + label.size();
    const qsizetype end = log.indexOf("\r\n", value);
    return log.replace(value, (end < 0 ? log.size() : end) - value, "<date>");
}

QByteArrayList LogLines(const QByteArray &bytes)
{
    QByteArrayList lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QString FromCp1251(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
}

OtherHolder::OtherHolder(const QString &path)
    : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC))
{
}

OtherHolder::~OtherHolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool OtherHolder::lock()
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
}

namespace {

constexpr uid_t NobodyId = 65534;

} // namespace

UnprivilegedUser::UnprivilegedUser()
{
    if (::geteuid() != 0)
        return; // the permission bits apply already
    groups_.resize(static_cast<size_t>(::getgroups(0, nullptr)));
    groups_.resize(static_cast<size_t>(::getgroups(static_cast<int>(groups_.size()), groups_.data())));
    // The saved ids stay root's, so that the destructor may switch back.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyId, NobodyId, 0) != 0
        || ::setresuid(NobodyId, NobodyId, 0) != 0) {
        ADD_FAILURE() << "could not become an unprivileged user: " << std::strerror(errno);
    }
    switched_ = true;
}

UnprivilegedUser::~UnprivilegedUser()
{
    if (!switched_)
        return;
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 || ::setgroups(groups_.size(), groups_.data()) != 0)
        ADD_FAILURE() << "could not become root again: " << std::strerror(errno);
}

bool CanWrite(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
