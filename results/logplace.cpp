#include "results/logplace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders of the system, where a program may lie but never its log, whoever runs it.
constexpr const char *SystemFolders[] = {"/bin", "/boot", "/etc", "/lib", "/lib32", "/lib64", "/libx32",
                                         "/opt", "/sbin", "/srv", "/usr", "/var"};

QByteArray Native(const QString &path)
{
    return QFile::encodeName(path);
}

QString WithSeparator(const QString &dir)
{
    return QDir::cleanPath(dir) + QLatin1Char('/');
}

bool CanWrite(const QString &dir)
{
    return ::access(Native(dir).constData(), W_OK | X_OK) == 0;
}

bool OwnedByUser(const QString &path)
{
    struct stat st = {};
    return ::stat(Native(path).constData(), &st) == 0 && st.st_uid == ::geteuid();
}

QString Canonical(const QString &dir)
{
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(dir) : canonical;
}

bool IsSystemFolder(const QString &canonical)
{
    if (canonical == QLatin1String("/"))
        return true;
    for (const char *system : SystemFolders) {
        const QLatin1String folder(system);
        if (canonical == folder || canonical.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// The path itself if it exists, else its nearest existing parent: where making it would begin.
QString NearestExisting(QString path)
{
    path = QDir::cleanPath(path);
    while (!QFileInfo::exists(path) && path != QLatin1String("/"))
        path = QFileInfo(path).path();
    return path;
}

// The user's own home: $HOME when it is an absolute path to a folder the effective user owns, otherwise
// the password database's. Root started with another user's HOME (sudo -E) must not make folders there,
// which would lock that user out of them.
QString UserHome(const LogPlaceInputs &in)
{
    if (QDir::isAbsolutePath(in.home) && QFileInfo(in.home).isDir() && OwnedByUser(in.home))
        return in.home;
    return QDir::isAbsolutePath(in.accountHome) ? in.accountHome : QString();
}

// $XDG_STATE_HOME/velundra when that is absolute and would be made in a folder of the user's own, else
// ~/.local/state/velundra; empty when there is no home either.
QString StateDir(const LogPlaceInputs &in)
{
    QString base;
    if (QDir::isAbsolutePath(in.xdgStateHome) && OwnedByUser(NearestExisting(in.xdgStateHome)))
        base = in.xdgStateHome;
    else if (const QString home = UserHome(in); !home.isEmpty())
        base = home + QLatin1String("/.local/state");
    else
        return {};
    return WithSeparator(base + QLatin1Char('/') + QLatin1String(StateSubdir));
}

} // namespace

LogPlace ChooseLogPlace(const LogPlaceInputs &in)
{
    const QString exeDir = Canonical(in.exeDir);
    const bool portable = exeDir != Canonical(in.installBinDir) && !IsSystemFolder(exeDir) && OwnedByUser(exeDir)
        && CanWrite(exeDir);
    if (portable)
        return {WithSeparator(in.exeDir), false};
    const QString stateDir = StateDir(in);
    return {stateDir, !stateDir.isEmpty()};
}

LogPlace ProgramLogPlace()
{
    const passwd *account = ::getpwuid(::geteuid());
    return ChooseLogPlace({QCoreApplication::applicationDirPath(), QStringLiteral(VELUNDRA_INSTALL_BINDIR),
                           qEnvironmentVariable("XDG_STATE_HOME"), qEnvironmentVariable("HOME"),
                           account && account->pw_dir ? QFile::decodeName(account->pw_dir) : QString()});
}

bool MakeLogFolder(const LogPlace &place)
{
    if (place.dir.isEmpty())
        return false;
    if (place.stateDir) {
        const QStringList parts = QDir::cleanPath(place.dir).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        QString parent = QStringLiteral("/");
        for (const QString &part : parts) {
            const QString path = QDir::cleanPath(parent + QLatin1Char('/') + part);
            if (!QFileInfo(path).isDir()
                && (!OwnedByUser(parent) || ::mkdir(Native(path).constData(), 0700) != 0))
                return false;
            parent = path;
        }
    }
    return QFileInfo(place.dir).isDir();
}
