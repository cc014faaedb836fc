// Where the log goes: beside a portable copy, or in the user's state folder for an installed copy, a copy in
// a system folder and a copy whose folder the user does not own or cannot write. Most cases are chosen by
// an ordinary user: run as root, the test becomes "nobody" for them, since root may write into any folder.

#include "results/logplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

std::string S(const QString &s)
{
    return s.toStdString();
}

// Becomes "nobody" while it lives, when the test runs as root; otherwise the test's own user serves.
// The saved user id stays root, so that root can be taken back.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::geteuid() != 0)
            return;
        groups_.resize(static_cast<size_t>(::getgroups(0, nullptr)));
        groups_.resize(static_cast<size_t>(::getgroups(static_cast<int>(groups_.size()), groups_.data())));
        const passwd *user = ::getpwnam("nobody");
        dropped_ = user && ::setgroups(0, nullptr) == 0 && ::setresgid(user->pw_gid, user->pw_gid, 0) == 0
            && ::setresuid(user->pw_uid, user->pw_uid, 0) == 0;
        if (!dropped_)
            ADD_FAILURE() << "could not become nobody";
    }
    ~AsOrdinaryUser()
    {
        if (!dropped_)
            return;
        if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0
            || ::setgroups(groups_.size(), groups_.data()) != 0)
            std::abort(); // the other tests must not run as nobody
    }

private:
    bool dropped_ = false;
    std::vector<gid_t> groups_;
};

// The user the choice runs as owns the folders that it may write.
void GiveToUser(const QString &path)
{
    if (::geteuid() != 0)
        return;
    if (const passwd *user = ::getpwnam("nobody")) {
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid), 0) << S(path);
    }
}

mode_t Mode(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Who makes the choice: an ordinary user (nobody when the test runs as root), or root itself.
enum class As { User, Root };
enum class Exe { PortableWritable, Installed, InstalledThroughALink, Unwritable, OthersWritableFolder, SystemBin };
enum class Xdg { Unset, Relative, Absolute, AbsoluteMissingParents, InOthersHome };
// $HOME: writable and the user's own; missing in a folder the user cannot write (as nobody's
// /nonexistent); unset; a writable folder of another user.
enum class Home { Writable, Unwritable, Unset, Others };
// The effective user's home in the password database.
enum class Account { Writable, Unwritable };
enum class Expect { ExeDir, XdgState, HomeState, AccountState, NoneAtAccountState };

struct PlaceCase {
    const char *tag;
    As as;
    Exe exe;
    Xdg xdg;
    Home home;
    Account account;
    Expect expect;
};

void PrintTo(const PlaceCase &c, std::ostream *os)
{
    *os << c.tag;
}

const PlaceCase placeCases[] = {
    {"portableCopyInItsWritableFolder", As::User, Exe::PortableWritable, Xdg::Absolute, Home::Writable,
     Account::Writable, Expect::ExeDir},
    // As /usr/bin is for root: the folder may be written, but an installed copy never does.
    {"installedCopyEvenInAWritableFolder", As::User, Exe::Installed, Xdg::Unset, Home::Writable, Account::Writable,
     Expect::HomeState},
    {"installFolderConfiguredThroughALink", As::User, Exe::InstalledThroughALink, Xdg::Unset, Home::Writable,
     Account::Writable, Expect::HomeState},
    {"copyInAFolderTheUserCannotWrite", As::User, Exe::Unwritable, Xdg::Unset, Home::Writable, Account::Writable,
     Expect::HomeState},
    {"copyInAnotherUsersWritableFolder", As::User, Exe::OthersWritableFolder, Xdg::Unset, Home::Writable,
     Account::Writable, Expect::HomeState},
    {"copyInASystemFolderRunByRoot", As::Root, Exe::SystemBin, Xdg::Unset, Home::Writable, Account::Writable,
     Expect::HomeState},
    {"absoluteXdgStateHome", As::User, Exe::Unwritable, Xdg::Absolute, Home::Writable, Account::Writable,
     Expect::XdgState},
    {"relativeXdgStateHomeIsIgnored", As::User, Exe::Installed, Xdg::Relative, Home::Writable, Account::Writable,
     Expect::HomeState},
    {"xdgStateHomeWithMissingParents", As::User, Exe::Installed, Xdg::AbsoluteMissingParents, Home::Writable,
     Account::Writable, Expect::XdgState},
    {"noWritableHome", As::User, Exe::Unwritable, Xdg::Unset, Home::Unwritable, Account::Unwritable,
     Expect::NoneAtAccountState},
    {"installedWithNoWritableHome", As::User, Exe::Installed, Xdg::Unset, Home::Unwritable, Account::Unwritable,
     Expect::NoneAtAccountState},
    {"noHomeTakesTheAccountsHome", As::User, Exe::Unwritable, Xdg::Unset, Home::Unset, Account::Writable,
     Expect::AccountState},
    {"installedWithNoHomeTakesTheAccountsHome", As::User, Exe::Installed, Xdg::Unset, Home::Unset,
     Account::Writable, Expect::AccountState},
    // sudo -E: root must not make root-owned folders in the user's home, which would lock the user out.
    {"rootWithAnotherUsersHome", As::Root, Exe::Installed, Xdg::InOthersHome, Home::Others, Account::Writable,
     Expect::AccountState},
    {"userWithAnotherUsersWritableHome", As::User, Exe::Installed, Xdg::InOthersHome, Home::Others,
     Account::Writable, Expect::AccountState},
};

class LogPlaceChoice : public ::testing::TestWithParam<PlaceCase> {};

} // namespace

TEST_P(LogPlaceChoice, choosesTheFolderAndMakesOnlyTheStateFolderWhenTheLogIsWritten)
{
    const PlaceCase &c = GetParam();
    const bool root = ::geteuid() == 0;
    if (!root && (c.as == As::Root || c.home == Home::Others || c.exe == Exe::OthersWritableFolder))
        GTEST_SKIP() << "needs root to act as root or to make another user's folder";
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QDir root_(base.path());
    const auto folder = [&](const char *name, mode_t mode, bool users) {
        const QString path = root_.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(QDir().mkpath(path)) << name;
        if (users && c.as == As::User)
            GiveToUser(path);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << name;
        return path;
    };
    // Another user's folder, open to all, so that only its owner keeps the choice out: nobody's for root,
    // root's for nobody.
    const auto othersFolder = [&](const char *name) {
        const QString path = folder(name, 0777, false);
        if (c.as == As::Root) {
            const passwd *nobody = ::getpwnam("nobody");
            EXPECT_TRUE(nobody && ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0);
        }
        return path;
    };

    QString exeDir;
    QString installBinDir = QStringLiteral("/usr/bin");
    switch (c.exe) {
    case Exe::PortableWritable: exeDir = folder("app", 0755, true); break;
    case Exe::Installed: installBinDir = exeDir = folder("app", 0755, true); break;
    case Exe::InstalledThroughALink:
        exeDir = folder("real/bin", 0755, true);
        EXPECT_TRUE(QFile::link(root_.filePath(QStringLiteral("real")), root_.filePath(QStringLiteral("link"))));
        installBinDir = root_.filePath(QStringLiteral("link/bin"));
        break;
    case Exe::Unwritable: exeDir = folder("app", 0555, false); break;
    case Exe::OthersWritableFolder: exeDir = othersFolder("app"); break;
    case Exe::SystemBin:
        exeDir = QStringLiteral("/usr/bin");
        installBinDir = folder("elsewhere/bin", 0755, true);
        break;
    }

    QString home;
    QString locked;
    const auto missingInLockedFolder = [&] {
        if (locked.isEmpty())
            locked = folder("locked", 0555, false);
        return locked + QStringLiteral("/nonexistent");
    };
    switch (c.home) {
    case Home::Writable: home = folder("home", 0755, true); break;
    case Home::Unwritable: home = missingInLockedFolder(); break;
    case Home::Unset: break;
    case Home::Others: home = othersFolder("others"); break;
    }
    const QString account =
        c.account == Account::Writable ? folder("account", 0755, true) : missingInLockedFolder();
    QString xdg;
    switch (c.xdg) {
    case Xdg::Unset: break;
    case Xdg::Relative: xdg = QStringLiteral("state"); break;
    case Xdg::Absolute: xdg = folder("xdgstate", 0755, true); break;
    case Xdg::AbsoluteMissingParents:
        xdg = folder("user", 0751, true) + QStringLiteral("/a/b/state");
        break;
    case Xdg::InOthersHome: xdg = home + QStringLiteral("/.local/state"); break;
    }
    const QString state = QStringLiteral("/.local/state/velundra/");

    LogPlace place;
    bool madeByChoice = false;
    bool made = false;
    bool probeWritten = false;
    {
        std::optional<AsOrdinaryUser> user;
        if (c.as == As::User)
            user.emplace();
        place = ChooseLogPlace({exeDir, installBinDir, xdg, home, account});
        madeByChoice = QFileInfo::exists(place.dir);
        made = MakeLogFolder(place);
        QFile probe(place.dir + QStringLiteral("probe"));
        probeWritten = probe.open(QIODevice::WriteOnly);
        probe.remove();
    }

    switch (c.expect) {
    case Expect::ExeDir: EXPECT_EQ(S(place.dir), S(exeDir + QLatin1Char('/'))); break;
    case Expect::XdgState: EXPECT_EQ(S(place.dir), S(xdg + QStringLiteral("/velundra/"))); break;
    case Expect::HomeState: EXPECT_EQ(S(place.dir), S(home + state)); break;
    case Expect::AccountState:
    case Expect::NoneAtAccountState: EXPECT_EQ(S(place.dir), S(account + state)); break;
    }
    const bool usable = c.expect != Expect::NoneAtAccountState;
    if (c.expect != Expect::ExeDir) {
        EXPECT_FALSE(madeByChoice) << "the state folder is made only when the log is first written";
        EXPECT_TRUE(place.stateDir);
    }
    EXPECT_EQ(made, usable);
    EXPECT_EQ(probeWritten, usable) << "the chosen folder, as the user";

    // A portable copy makes no state folder; a state folder and its new parents are private.
    if (c.expect == Expect::ExeDir) {
        EXPECT_FALSE(QFileInfo::exists(xdg + QStringLiteral("/velundra")));
        EXPECT_FALSE(QFileInfo::exists(home + state));
    }
    const QString stateBase = c.expect == Expect::HomeState ? home : c.expect == Expect::AccountState ? account : QString();
    if (!stateBase.isEmpty()) {
        for (const char *sub : {"/.local", "/.local/state", "/.local/state/velundra"})
            EXPECT_EQ(Mode(stateBase + QLatin1String(sub)), 0700u) << sub;
    }
    if (c.xdg == Xdg::AbsoluteMissingParents) {
        for (const char *sub : {"user/a", "user/a/b", "user/a/b/state", "user/a/b/state/velundra"})
            EXPECT_EQ(Mode(root_.filePath(QLatin1String(sub))), 0700u) << sub;
        EXPECT_EQ(Mode(root_.filePath(QStringLiteral("user"))), 0751u) << "an existing parent keeps its mode";
    }
    if (c.home == Home::Others) {
        EXPECT_TRUE(QDir(home).isEmpty()) << "nothing is made in another user's home";
    }
    if (c.exe != Exe::SystemBin) {
        EXPECT_TRUE(QDir(exeDir).isEmpty()) << "nothing is made beside the executable";
    }
}

INSTANTIATE_TEST_SUITE_P(LogPlace, LogPlaceChoice, ::testing::ValuesIn(placeCases),
                         [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.tag); });

TEST(LogPlace, anExistingStateFolderIsUsedAndKeepsItsMode)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString state = base.filePath(QStringLiteral("velundra"));
    ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("velundra")));
    ASSERT_TRUE(QFile::setPermissions(state, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                 | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                 | QFile::ExeOther));
    const QString exeDir = base.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("bin")));

    const LogPlace place = ChooseLogPlace({exeDir, exeDir, base.path(), QString(), QString()});
    EXPECT_EQ(S(place.dir), S(state + QLatin1Char('/')));
    EXPECT_TRUE(MakeLogFolder(place));
    EXPECT_EQ(Mode(state), 0755u);
}

TEST(LogPlace, withNoHomeAtAllThereIsNoPlaceAndNoPath)
{
    const LogPlace place = ChooseLogPlace({QStringLiteral("/usr/bin"), QStringLiteral("/usr/bin"), QString(),
                                           QString(), QString()});
    EXPECT_TRUE(place.dir.isEmpty()) << S(place.dir);
    EXPECT_FALSE(MakeLogFolder(place));
}
