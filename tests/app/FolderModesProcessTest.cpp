// The real executable's first start on an empty home under a strict umask: every folder it
// makes is for its user alone and can be entered (0700), whatever the umask took away, and
// the files inside are written. Run as an ordinary user: as root a folder without its search
// right would still be entered, and nothing would fail.
#include "RunStapelmaus.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// The user the child runs as: this one, or "nobody" when the test runs as root.
struct ChildUser {
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    bool switched = false;

    ChildUser() {
        if (::geteuid() != 0) return;
        if (const passwd* entry = ::getpwnam("nobody")) {
            uid = entry->pw_uid;
            gid = entry->pw_gid;
            switched = true;
        }
    }
};

// An empty home that belongs to the child's user, with a runtime folder as a session has one.
struct EmptyHome {
    QTemporaryDir dir;

    explicit EmptyHome(const ChildUser& user) {
        QDir().mkpath(runtime());
        ::chmod(QFile::encodeName(runtime()).constData(), 0700);
        for (const QString& path : {dir.path(), runtime()})
            if (::chown(QFile::encodeName(path).constData(), user.uid, user.gid) != 0)
                ADD_FAILURE() << "chown " << path.toStdString();
    }
    QString path() const { return dir.path(); }
    QString runtime() const { return dir.filePath(QStringLiteral("runtime")); }
};

// Starts the executable with `arguments` as the child's user, under `mask`, with nothing but
// the empty home (no XDG folders named: the standard ones below HOME).
void startAs(QProcess& process, const ChildUser& user, const EmptyHome& home, mode_t mask,
             const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "DISPLAY", "WAYLAND_DISPLAY", "STAPELMAUS_TEST_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.runtime());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // No keyring of another user's session: the start goes on without the login.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.path() + QStringLiteral("/no-bus"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString script = QStringLiteral("umask %1 && exec \"$0\" \"$@\"")
                               .arg(QString::number(mask, 8).rightJustified(4, u'0'));
    QStringList command{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script,
                        QStringLiteral(STAPELMAUS_EXECUTABLE)};
    command += arguments;
    if (user.switched)
        command = QStringList{QStringLiteral("--reuid=%1").arg(user.uid),
                              QStringLiteral("--regid=%1").arg(user.gid),
                              QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                  command;
    const QString program =
        user.switched ? QStringLiteral("/usr/bin/setpriv") : command.takeFirst();
    process.start(program, command);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 50) {
        if (condition()) return true;
        QThread::msleep(50);
    }
    return condition();
}

// Every folder below the home that the application made, with its mode.
QStringList foldersBelow(const QString& home) {
    QStringList folders;
    QDirIterator it(home, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    folders.removeAll(home + QStringLiteral("/runtime"));
    return folders;
}

} // namespace

// One umask per test, so that CTest's shards of the program share them.
class FolderModes : public ::testing::TestWithParam<mode_t> {};
INSTANTIATE_TEST_SUITE_P(StrictUmasks, FolderModes, ::testing::Values(mode_t(0177), mode_t(0077)));

TEST_P(FolderModes, AFirstStartUnderAStrictUmaskMakesFoldersItsUserCanUse) {
    const ChildUser user;
    const mode_t mask = GetParam();
    SCOPED_TRACE(QString::number(mask, 8).toStdString());
    EmptyHome home(user);
    const QString data = home.path() + QStringLiteral("/.local/share/Stapelmaus");
    const QString settingsFolder = home.path() + QStringLiteral("/.config/Stapelmaus");
    const QString reports =
        home.path() + QStringLiteral("/.local/state/Stapelmaus/DiagnosticReports");

    // The packing station: data folder with its labels, the settings.
    {
        QProcess station;
        startAs(station, user, home, mask, {});
        ASSERT_TRUE(station.waitForStarted());
        const bool ready = waitFor(
            [&] {
                return QFileInfo(data + QStringLiteral("/labels")).isDir() &&
                       QFileInfo(settingsFolder).isDir();
            },
            60000);
        station.kill();
        station.waitForFinished();
        ASSERT_TRUE(ready) << station.readAll().toStdString();
    }
    // A crash report: its folder below the state folder, and the report in it.
    {
        QProcess crash;
        startAs(crash, user, home, mask, {QStringLiteral("--crash-test")});
        ASSERT_TRUE(crash.waitForFinished(60000));
        EXPECT_FALSE(QDir(reports).entryList(QDir::Files).isEmpty())
            << crash.readAll().toStdString();
    }
    // The pack list of the demo orders, written by the user into the home.
    {
        QProcess print;
        startAs(print, user, home, mask,
                {QStringLiteral("--packlist"), home.path() + QStringLiteral("/liste.pdf"),
                 QStringLiteral("--packlist-monochrome")});
        ASSERT_TRUE(print.waitForFinished(60000));
        EXPECT_EQ(print.exitCode(), 0) << print.readAll().toStdString();
        EXPECT_GT(QFileInfo(home.path() + QStringLiteral("/liste.pdf")).size(), 0);
    }

    const QStringList folders = foldersBelow(home.path());
    for (const QString& folder : {data, data + QStringLiteral("/labels"), settingsFolder, reports,
                                  home.path() + QStringLiteral("/.local")})
        EXPECT_TRUE(folders.contains(folder)) << folder.toStdString();
    for (const QString& folder : folders)
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    // Nothing the application wrote says it could not be read.
    EXPECT_FALSE(QDir(data).entryList({QStringLiteral("*.unlesbar-*")}).size() > 0);
}
