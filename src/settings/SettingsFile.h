#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The settings file as the data files are treated: a plain file or none. QSettings would wait
// for ever on a FIFO, read a device, and replace a device or what a link points to with its
// INI file; so whatever else lies at the path is looked at before QSettings opens it.
namespace SettingsFile {

struct Opening {
    // Whether QSettings may use the file; false: the settings live in memory for this run.
    bool useFile = true;
    // What the seller must hear of it, in German; none when the file was fine.
    std::optional<QString> note;
};

// Far beyond any real settings file: a larger one is never read.
inline constexpr qint64 readLimit = qint64(16) * 1024 * 1024;

// Makes the path fit for QSettings. A plain file up to readLimit or nothing stays as it is. A
// link to such a file is set aside as "<name>.verknüpfung-<time>" and its content becomes a
// plain file of its own (a link is never written through). Anything else (a larger file, a
// FIFO, device, socket, folder, or a link to one or to nothing) is moved aside unread as
// "<name>.unlesbar-<time>"; when it cannot be moved, the file is not used. Never waits on what
// lies there, and reads nothing larger than readLimit.
Opening prepare(const QString& path);

// Why a settings file at the path could not be written now, in German; nothing when the file
// and the nearest folder that exists on the way to it take writes. Creates nothing.
std::optional<QString> unwritable(const QString& path);

// Why a write of the settings file failed, in German: the cause unwritable() finds, else what
// a small trial write beside the file meets (a full disk), else that writing failed.
QString whyWriteFailed(const QString& path);

// Before a write: the file's own folder (named as the file, as "Stapelmaus/Stapelmaus.conf")
// made 0700 or closed to others, and the file made 0600 (empty when missing), so that the
// write keeps that mode. The settings hold customers' names and addresses.
void makePrivate(const QString& path);

// A lock file holds a process id and two names; QSettings reads one it finds whole, line by
// line, before it may write.
inline constexpr qint64 lockReadLimit = 4096;

// The lock file QSettings takes beside the file ("<file>.lock") waits for good on anything but
// a plain file, and costs its whole size in time and memory when larger than a lock is: such an
// entry is moved aside as "<lock>.unlesbar-<time>" as prepare() does with the file. useFile is
// false while it cannot be, and no write may then be tried.
Opening clearLock(const QString& path);

// Whether the file may be read: a plain file of at most readLimit bytes, also behind links.
// Nothing else is opened.
bool readable(const QString& path);

} // namespace SettingsFile
