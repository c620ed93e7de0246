/*
 * Looks at the settings path, and at the lock path beside it, with stat calls before the file is
 * put to use. prepare() and clearLock() judge an entry by its type and size and rename an unfit
 * one to a name from asidePath(); the Opening they return says whether the file can be used and
 * what to tell the seller. unwritable() and whyWriteFailed() search the same path for the cause of
 * a failed write, and makePrivate() sets the modes. No state is kept between calls, so each looks
 * at the disk afresh.
 */
#include "settings/SettingsFile.h"

#include "model/PrivateFolders.h"
#include "model/SafeFile.h"
#include "model/SystemErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SettingsFile {

namespace {

// What lies at the path, in the words of the seller's notice.
QString kindOf(const struct stat& info) {
    if (S_ISFIFO(info.st_mode)) return QStringLiteral("eine Warteschlange (FIFO)");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return QStringLiteral("ein Gerät");
    if (S_ISSOCK(info.st_mode)) return QStringLiteral("ein Socket");
    if (S_ISDIR(info.st_mode)) return QStringLiteral("ein Ordner");
    return QStringLiteral("keine gewöhnliche Datei");
}

// rename() replaces an existing target without asking, so the name has to be free: when two
// entries are set aside within the same second, the second gets "-2" at its end, a third "-3".
QString asidePath(const QString& path, const QString& reason) {
    const QString base = path + u'.' + reason + u'-' +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = base;
    for (int n = 2; SafeFile::stampOf(aside).exists; ++n)
        aside = base + u'-' + QString::number(n);
    return aside;
}

// rename() moves a link or special file itself, never what it points to. The error, if any.
std::optional<int> moveAside(const QString& path, const QString& aside) {
    if (std::rename(SafeFile::encodeName(path).constData(),
                    SafeFile::encodeName(aside).constData()) == 0)
        return std::nullopt;
    return errno;
}

// The entry stays where it is, so useFile is false: QSettings must not open this path.
Opening inMemory(const QString& path, const QString& kind, int error) {
    return {false, QStringLiteral("Die Einstellungsdatei %1 ist %2 und ließ sich nicht "
                                  "beiseitelegen (%3). Die Einstellungen gelten darum nur bis "
                                  "zum Beenden und werden nicht gespeichert.")
                       .arg(path, kind, SystemErrors::text(error))};
}

} // namespace

Opening prepare(const QString& path) {
    const QByteArray name = SafeFile::encodeName(path);
    struct stat entry {};
    // lstat looks at a link itself, not at its target. Any failure, a missing entry included,
    // leaves the path to QSettings without a note.
    if (::lstat(name.constData(), &entry) != 0) return {};
    const QString tooLarge = QStringLiteral("größer als %1 MB").arg(readLimit / (1024 * 1024));
    // The limit is inclusive: 16777216 bytes still pass, one byte more is set aside as larger than
    // 16 MB.
    if (S_ISREG(entry.st_mode) && entry.st_size <= readLimit) return {};

    struct stat target {};
    // target is filled only when leads is true. A link whose target stat cannot reach counts as
    // leading nowhere.
    const bool leads = S_ISLNK(entry.st_mode) && ::stat(name.constData(), &target) == 0;
    // A regular file that gets here has failed the size test above, so its size is the reason.
    QString kind = S_ISREG(entry.st_mode) ? tooLarge
                   : S_ISLNK(entry.st_mode)
                       ? (leads ? QStringLiteral("eine Verknüpfung auf %1").arg(kindOf(target))
                                : QStringLiteral("eine Verknüpfung ins Leere"))
                       : kindOf(entry);
    if (leads && S_ISREG(target.st_mode)) {
        // The seller's settings stay: what the link shows becomes a file of ours.
        const SafeFile::ReadResult content =
            SafeFile::read(path, SafeFile::Links::follow, readLimit);
        // Any other status falls through to the plain setting aside below, with the read's error
        // in the notice.
        if (content.status == SafeFile::ReadResult::ok) {
            // The order matters: the content is already in memory, and the link must leave the
            // path before the write, so that the new file takes its place and the link's target
            // stays untouched.
            const QString aside = asidePath(path, QStringLiteral("verknüpfung"));
            if (const auto error = moveAside(path, aside))
                return inMemory(path, QStringLiteral("eine Verknüpfung"), *error);
            if (const auto failure = SafeFile::write(path, content.bytes)) {
                return {false,
                        QStringLiteral("Die Einstellungsdatei %1 war eine Verknüpfung und ist "
                                       "beiseitegelegt unter %2; eine eigene Datei ließ sich "
                                       "nicht anlegen (%3). Die Einstellungen gelten darum nur "
                                       "bis zum Beenden und werden nicht gespeichert.")
                            .arg(path, aside, *failure)};
            }
            return {true, QStringLiteral("Die Einstellungsdatei %1 war eine Verknüpfung. Sie ist "
                                         "beiseitegelegt unter %2; die Einstellungen sind in "
                                         "eine eigene Datei übernommen.")
                              .arg(path, aside)};
        }
        kind = QStringLiteral("eine Verknüpfung auf eine Datei, die nicht lesbar ist (%1)")
                   .arg(content.error);
    }
    const QString aside = asidePath(path, QStringLiteral("unlesbar"));
    if (const auto error = moveAside(path, aside)) return inMemory(path, kind, *error);
    return {true, QStringLiteral("Die Einstellungsdatei %1 war %2. Sie ist beiseitegelegt unter "
                                 "%3; die Stapelmaus beginnt mit neuen Einstellungen.")
                      .arg(path, kind, aside)};
}

std::optional<QString> unwritable(const QString& path) {
    struct stat info {};
    const QByteArray name = SafeFile::encodeName(path);
    // A missing file is no obstacle in itself; the folder check below then decides. An existing
    // one must take writes and its folder must too.
    if (::lstat(name.constData(), &info) == 0) {
        if (::access(name.constData(), W_OK) != 0) return SystemErrors::text(errno);
    } else if (errno != ENOENT) {
        return SystemErrors::text(errno);
    }
    // QSettings puts its lock and a temporary copy beside the file, and makes the folders to
    // it: the nearest one that exists must take new entries.
    QString folder = QFileInfo(path).absolutePath();
    // Climbs until a folder exists: for /a/b/c/x.conf with only /a present, c and b give ENOENT
    // and /a is tested. The root is its own parent, which ends the loop.
    for (;;) {
        const QByteArray native = SafeFile::encodeName(folder);
        if (::stat(native.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return SystemErrors::text(ENOTDIR);
            // Making an entry in a folder needs both the right to write and the right to search
            // it.
            if (::access(native.constData(), W_OK | X_OK) != 0) return SystemErrors::text(errno);
            return std::nullopt;
        }
        if (errno != ENOENT) return SystemErrors::text(errno);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) return std::nullopt;
        folder = parent;
    }
}

QString whyWriteFailed(const QString& path) {
    if (const auto cause = unwritable(path)) return *cause;
    // mkostemp replaces the six X in this buffer, so trial afterwards holds the real name that
    // unlink needs.
    QByteArray trial = SafeFile::encodeName(path) + ".probe-XXXXXX";
    const int fd = ::mkostemp(trial.data(), O_CLOEXEC);
    if (fd < 0) return SystemErrors::text(errno);
    // A page's worth, synced: a disk with delayed allocation says it is full only then.
    const bool written = SafeFile::writeAll(fd, QByteArray(4096, '\0')) && ::fsync(fd) == 0;
    // Saved at once, since close and unlink may overwrite errno.
    const int error = errno;
    ::close(fd);
    ::unlink(trial.constData());
    if (!written) return SystemErrors::text(error);
    // The trial went through, so no closer cause can be named.
    return QStringLiteral("Schreiben fehlgeschlagen");
}

void makePrivate(const QString& path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    // Only a folder named like the file is taken as its own: "Stapelmaus" matches Stapelmaus.conf,
    // while a folder shared with other files keeps its mode.
    if (QFileInfo(folder).fileName() == file.completeBaseName()) {
        PrivateFolders::make(folder);
    }
    const QByteArray name = SafeFile::encodeName(path);
    // O_NOFOLLOW refuses a link and O_NONBLOCK keeps a FIFO without a reader from blocking the
    // open. Without O_TRUNC existing content stays.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
               mode_t(SafeFile::privateMode));
    if (fd < 0) return;
    // The mode given to open counts only for a file it creates, so an existing one is corrected
    // here, through the descriptor and thus on the very file that was opened.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        (info.st_mode & 07777) != SafeFile::privateMode)
        ::fchmod(fd, mode_t(SafeFile::privateMode));
    ::close(fd);
}

// Unlike prepare(), this moves a link aside whatever it leads to and takes over no content. A lock
// of 4096 bytes stays, one of 4097 goes.
Opening clearLock(const QString& path) {
    const QString lock = path + QStringLiteral(".lock");
    struct stat entry {};
    if (::lstat(SafeFile::encodeName(lock).constData(), &entry) != 0 ||
        (S_ISREG(entry.st_mode) && entry.st_size <= lockReadLimit))
        return {};
    const QString kind =
        S_ISREG(entry.st_mode)
            ? QStringLiteral("größer als %1 KB").arg(lockReadLimit / 1024)
            : (S_ISLNK(entry.st_mode) ? QStringLiteral("eine Verknüpfung") : kindOf(entry));
    const QString aside = asidePath(lock, QStringLiteral("unlesbar"));
    if (const auto error = moveAside(lock, aside))
        return {false, QStringLiteral("Die Sperrdatei %1 der Einstellungen ist %2 und ließ sich "
                                      "nicht beiseitelegen (%3). Die Einstellungen gelten darum "
                                      "nur bis zum Beenden und werden nicht gespeichert.")
                           .arg(lock, kind, SystemErrors::text(*error))};
    return {true, QStringLiteral("Die Sperrdatei %1 der Einstellungen war %2. Sie ist "
                                 "beiseitegelegt unter %3.")
                      .arg(lock, kind, aside)};
}

bool readable(const QString& path) {
    struct stat info {};
    // stat follows links, so type and size are those of the target; a missing file or a dangling
    // link gives false.
    return ::stat(SafeFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size <= readLimit;
}

} // namespace SettingsFile
