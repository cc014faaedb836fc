#include "results/saving.h"

#include "flow/windowops.h"
#include "results/resultlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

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
        return QStringLiteral("по этому пути находится папка");
    if (!folder.exists())
        return QStringLiteral("папка %1 не существует").arg(Quoted(folder.filePath()));
    if (!folder.isDir())
        return QStringLiteral("%1 — это файл, а не папка").arg(Quoted(folder.filePath()));
    if (file.exists() && !file.isWritable())
        return QStringLiteral("файл защищён от записи");
    if (!folder.isWritable())
        return QStringLiteral("нет права записи в папку %1").arg(Quoted(folder.filePath()));
    if (QFile::encodeName(file.fileName()).size() > MaxFileNameBytes)
        return QStringLiteral("слишком длинное имя файла");
    const QStorageInfo storage(folder.filePath());
    if (storage.isReadOnly())
        return QStringLiteral("диск доступен только для чтения");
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

QString ShortResult(const QString &logPath, const QString &tempPath, const QString &target)
{
    QFile::remove(tempPath);
    if (!QFile::copy(logPath, tempPath)) {
        QFile::remove(tempPath);
        return SaveFailure(target, QStringLiteral("не удалось создать временный файл %1").arg(Quoted(tempPath)));
    }
    QFile temp(tempPath);
    const bool read = temp.open(QIODevice::ReadOnly);
    const QByteArray bytes = temp.readAll();
    temp.close();
    QFile::remove(tempPath);
    if (!read)
        return SaveFailure(target, QStringLiteral("не удалось прочитать временный файл %1").arg(Quoted(tempPath)));
    return WriteFile(target, FirstLines(bytes));
}

} // namespace

QString WriteResult(const QString &logPath, const QString &tempPath, const QString &target, int filterIndex)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly) || log.size() == 0) {
        return QStringLiteral("Результат теста не сохранён: журнал результатов %1 отсутствует или пуст "
                              "(возможно, папка программы недоступна для записи).")
            .arg(Quoted(logPath));
    }
    switch (static_cast<ResultKind>(filterIndex)) {
    case ResultKind::Full:
        return WriteFile(target, log.readAll());
    case ResultKind::Short:
        log.close();
        return ShortResult(logPath, tempPath, target);
    }
    return {};
}

void SaveResults(WindowOps &w)
{
    CloseLog();
    const QString dir = ProgramDir();
    if (const std::optional<SaveChoice> choice = w.ExecuteSaveDialog()) {
        const QString error = WriteResult(dir + QLatin1String(LogFileName), dir + QLatin1String(TempFileName),
                                          choice->path, choice->filterIndex);
        if (!error.isEmpty()) {
            w.ShowWarning(error);
            return;
        }
    }
    RewriteLog();
    w.SetVisible(Control::Button4, false);
}
