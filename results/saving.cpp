#include "results/saving.h"

#include "flow/windowops.h"
#include "results/resultlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ShortResultLines = 5;

QString Quoted(const QString &path)
{
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path));
}

// Why target could not be written, in words the user can act on.
QString WriteFailureReason(const QString &target)
{
    const QFileInfo file(target);
    const QFileInfo folder(file.absolutePath());
    if (file.isDir())
        return QStringLiteral("под этим именем уже есть папка");
    if (!folder.exists())
        return QStringLiteral("папки %1 не существует").arg(Quoted(folder.filePath()));
    if (!folder.isDir())
        return QStringLiteral("%1 — это файл, а не папка").arg(Quoted(folder.filePath()));
    // A read-only disk fails the permission checks below too; name the real cause first.
    const QStorageInfo storage(folder.filePath());
    if (storage.isReadOnly())
        return QStringLiteral("диск доступен только для чтения");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("нет прав на запись в этот файл");
    if (!folder.isWritable())
        return QStringLiteral("нет прав на запись в папку %1").arg(Quoted(folder.filePath()));
    if (QFile::encodeName(file.fileName()).size() > MaxFileNameBytes)
        return QStringLiteral("слишком длинное имя файла");
    if (storage.bytesAvailable() >= 0 && storage.bytesAvailable() < 64 * 1024)
        return QStringLiteral("на диске не хватает места");
    return QStringLiteral("ошибка записи на диск");
}

QString SaveFailure(const QString &target, const QString &reason)
{
    return QStringLiteral("Не удалось сохранить результат в файл %1: %2.").arg(Quoted(target), reason);
}

QString WriteFile(const QString &target, const QByteArray &bytes)
{
    QSaveFile file(target);
    file.setDirectWriteFallback(true);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return {};
    return SaveFailure(target, WriteFailureReason(target));
}

// The first five lines, each ended by CR LF; a line ends at CR LF or at a lone LF, missing lines are empty.
QByteArray FirstLines(const QByteArray &bytes)
{
    QByteArray out;
    qsizetype pos = 0;
    for (int i = 0; i < ShortResultLines; ++i) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        QByteArray line = bytes.mid(pos, end - pos);
        if (end < bytes.size() && line.endsWith('\r'))
            line.chop(1);
        out += line + "\r\n";
        pos = qMin(end + 1, bytes.size());
    }
    return out;
}

// A copy of the log beside it while a short result is saved, for whoever watches that folder. Best effort:
// never read back, never through a link or onto anything but a new file of its own, and gone before the
// chosen file is written, which may have the same path.
void WriteTempFile(const QString &tempPath, const QByteArray &log)
{
    if (tempPath.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(tempPath);
    ::unlink(path.constData()); // an earlier file or link of that name, never what a link points to
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0)
        return;
    for (qsizetype done = 0; done < log.size();) {
        const ssize_t n = ::write(fd, log.constData() + done, static_cast<size_t>(log.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    ::unlink(path.constData());
}

// Whether path names the file that lies at the log's path, through a link or a second name included.
bool IsLogFile(const QString &path)
{
    struct stat target = {};
    struct stat log = {};
    return ::stat(QFile::encodeName(path).constData(), &target) == 0
        && ::lstat(QFile::encodeName(LogPath()).constData(), &log) == 0 && target.st_dev == log.st_dev
        && target.st_ino == log.st_ino;
}

} // namespace

QString WriteResult(const QByteArray &log, const QString &tempPath, const QString &target, int filterIndex)
{
    switch (static_cast<ResultKind>(filterIndex)) {
    case ResultKind::Full:
        return WriteFile(target, log);
    case ResultKind::Short:
        WriteTempFile(tempPath, log);
        return WriteFile(target, FirstLines(log));
    }
    return SaveFailure(target, QStringLiteral("не выбран вид результата («текст с описаниями» или «короткий результат»)"));
}

void SaveResults(WindowOps &w)
{
    CloseLog();
    const QString dir = ProgramDir();
    if (const std::optional<SaveChoice> choice = w.ExecuteSaveDialog()) {
        // This test's own bytes, kept in memory: whatever lies at the log's path, and whether or not the
        // log could be written at all.
        const QString temp = dir.isEmpty() ? QString() : dir + QLatin1String(TempFileName);
        const QString error = WriteResult(LoggedBytes(), temp, choice->path, choice->filterIndex);
        if (!error.isEmpty()) {
            w.ShowWarning(error);
            return;
        }
        // Saved onto the log's own path: the file there is the user's now, and emptying the log would
        // empty it.
        if (IsLogFile(choice->path)) {
            w.SetVisible(Control::Button4, false);
            return;
        }
    }
    RewriteLog();
    w.SetVisible(Control::Button4, false);
}
