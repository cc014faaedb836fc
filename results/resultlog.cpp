#include "results/resultlog.h"

#include "results/cp1251.h"
#include "results/logplace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype BufferSize = 16 * 1024;

struct LogFile {
    QString path;
    int fd = -1;
    QByteArray logged;      // every byte since RewriteLog
    qsizetype written = 0;  // how many of them went to the file; the rest is the output buffer
};

LogPlace place;
bool placeChosen = false;
LogFile logFile;

void WriteOut()
{
    const char *data = logFile.logged.constData() + logFile.written;
    qsizetype left = logFile.logged.size() - logFile.written;
    while (left > 0) {
        const ssize_t n = ::write(logFile.fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the bytes are lost on disk, not in memory; later lines are still written
        data += n;
        left -= n;
    }
    logFile.written = logFile.logged.size();
}

// Takes the write lock, so that no other copy of the program truncates the log while this one writes
// it. False only when another holder has it: a file system without these locks gets a log all the same.
bool LockAgainstOtherCopies(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    return errno != EAGAIN && errno != EACCES;
}

} // namespace

QString ProgramDir()
{
    if (!placeChosen) {
        place = ProgramLogPlace();
        placeChosen = true;
    }
    return place.dir;
}

void SetProgramDir(const QString &dir)
{
    place = {QDir(dir).path() + QLatin1Char('/'), false};
    placeChosen = true;
}

void ComposeLogPath()
{
    const QString dir = ProgramDir();
    logFile.path = dir.isEmpty() ? QString() : dir + QLatin1String(LogFileName);
}

QString LogPath()
{
    return logFile.path;
}

bool LogIsOpen()
{
    return logFile.fd >= 0;
}

void RewriteLog()
{
    CloseLog();
    logFile.logged.clear();
    logFile.written = 0;
    logFile.logged.reserve(BufferSize);
    if (logFile.path.isEmpty() || !MakeLogFolder(place))
        return;
    const QByteArray path = QFile::encodeName(logFile.path);
    // Never through a symbolic link, which could point anywhere; O_NONBLOCK keeps a FIFO from hanging
    // the window and does nothing to a regular file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return;
    struct stat st = {};
    // The lock comes before the truncation, so that a log that another copy holds is left as it is.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !LockAgainstOtherCopies(fd) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    logFile.fd = fd;
}

void LogLine(QStringView text)
{
    logFile.logged += Cp1251Line(text);
    if (LogIsOpen() && logFile.logged.size() - logFile.written >= BufferSize)
        WriteOut();
}

void CloseLog()
{
    if (!LogIsOpen())
        return;
    WriteOut();
    ::close(logFile.fd);
    logFile.fd = -1;
}

QByteArray LoggedBytes()
{
    return logFile.logged;
}

void ResetLog()
{
    CloseLog();
    logFile = LogFile();
}
