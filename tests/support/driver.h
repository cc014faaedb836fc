#pragma once
// Drives the real main window as a user does: mouse clicks at the controls, keys to the focused widget.
// Each driver works in a temporary program directory, so the result log never leaves it, and starts from
// the program's initial state, so that the cases of a test program may share one process.

#include "app/form1.h"
#include "app/widgets.h"

#include <QApplication>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <sys/types.h>

class QAbstractButton;
class QWidget;

class WindowDriver {
public:
    WindowDriver();
    ~WindowDriver();

    TForm1 &form() { return *form_; }
    QString dir() const { return dir_.path(); }
    QString logPath() const;
    QByteArray logBytes() const;
    bool logExists() const;

    void click(QAbstractButton *button);
    void clickStart();
    void clickNext();
    void clickBack();
    void clickResult();
    // Selects answer 1 or 2 of the question shown with a click on the radio button.
    void choose(int which);
    // Types text into the name field, one key event per character (Cyrillic included).
    void typeName(const QString &text);
    void pressKey(int key, QWidget *target = nullptr);
    void rightClick(QWidget *widget);

    // Start, then on each question the answer that choice(n) names (1 or 2), confirmed with Next.
    void answerAll(const std::function<int(int n)> &choice);
    // Next pressed n times on the result screen.
    void walk(int presses);
    // A whole run: name, answers, the eight poles and the reset.
    void completeRun(const QString &name, const std::function<int(int n)> &choice);

private:
    QTemporaryDir dir_;
    std::unique_ptr<TForm1> form_;
};

// Runs handler on the next modal dialog or message box that opens, from inside its event loop, unless the
// window of the driver in use is gone by then.
void OnNextModal(const std::function<void(QWidget *modal)> &handler);

// File helpers for tests. ReadFile reads regular files only, and gives nothing for anything else.
QByteArray ReadFile(const QString &path);
void WriteFile(const QString &path, const QByteArray &bytes);
QByteArray GoldenFile(const QString &name);
// The log with the date line's value replaced, so that runs at different times compare equal.
QByteArray MaskDate(QByteArray log);
// The lines of a file without their line ends (CR LF, or a lone LF).
QByteArrayList LogLines(const QByteArray &bytes);
// Text of a Windows-1251 file, for readable failure messages.
QString FromCp1251(const QByteArray &bytes);

// Holds the write lock on a file through an open file description of its own, as another running copy of
// the program does.
class OtherHolder {
public:
    explicit OtherHolder(const QString &path);
    ~OtherHolder();
    OtherHolder(const OtherHolder &) = delete;
    OtherHolder &operator=(const OtherHolder &) = delete;
    bool lock();

private:
    int fd_;
};

// For its lifetime the process runs as an unprivileged user (nobody) with no supplementary groups, also
// when the tests run as root, who may write any file; root's identity comes back afterwards. Files made
// meanwhile belong to that user.
class UnprivilegedUser {
public:
    UnprivilegedUser();
    ~UnprivilegedUser();
    UnprivilegedUser(const UnprivilegedUser &) = delete;
    UnprivilegedUser &operator=(const UnprivilegedUser &) = delete;

private:
    bool switched_ = false;
    std::vector<gid_t> groups_;
};

// Whether the process may open the file for writing now.
bool CanWrite(const QString &path);
