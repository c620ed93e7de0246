#include "store/DataFolder.h"

#include "model/SafeFile.h"
#include "model/SystemErrors.h"
#include "store/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

bool entryExists(const QString& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), ec));
}

// Makes the folder (0700) or closes an existing one of this user to everyone else: it holds
// the customers' addresses and labels. A link or a folder of another user is left alone.
// Whether a folder is there.
bool privateFolder(const QString& path) {
    const QByteArray name = SafeFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0700)
        ::fchmod(fd, 0700);
    ::close(fd);
    return true;
}

} // namespace

namespace DataFolder {

QString in(const QString& base) {
    const QString fresh = base + QStringLiteral("/Stapelmaus");
    const QString old = base + QStringLiteral("/Brunsel");
    if (entryExists(fresh) || !entryExists(old)) return fresh;
    std::error_code ec;
    std::filesystem::rename(old.toStdString(), fresh.toStdString(), ec);
    if (!ec) return fresh;
    log(QStringLiteral("Umzug des Datenordners fehlgeschlagen, nutze weiter ") + old +
        QStringLiteral(": ") + SystemErrors::text(ec));
    return old;
}

QString located(const QString& base) {
    const QString fresh = base + QStringLiteral("/Stapelmaus");
    const QString old = base + QStringLiteral("/Brunsel");
    return entryExists(fresh) || !entryExists(old) ? fresh : old;
}

bool prepare(const QString& folder) {
    QDir().mkpath(QFileInfo(folder).path());
    return privateFolder(folder) && privateFolder(folder + QStringLiteral("/labels"));
}

QString standardBase() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base;
}

QString standard() {
    // A static local is initialised once, also when two threads ask at the same time.
    static const QString folder = [] {
        const QString dir = in(standardBase());
        prepare(dir);
        return dir;
    }();
    return folder;
}

QString standardForReading() {
    return located(standardBase());
}

} // namespace DataFolder
