#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reading and replacing whole files without being led astray by what lies at the path: a
// link, a FIFO, a device or a huge file is never read, and a write never goes through a
// link or replaces anything but a plain file. Every whole-file read and write of the data
// folder, the label folder and the command-line modes goes through here.
namespace SafeFile {

// File names are bytes. decodeName() keeps every byte that is not part of valid UTF-8 as a
// lone low surrogate (U+DC80..U+DCFF), and encodeName() gives exactly those bytes back, so
// a name from the command line that is not UTF-8 is read and written under its own name.
// (QFile::decodeName replaces such bytes.) Every path below is encoded this way.
QString decodeName(const QByteArray& bytes);
QByteArray encodeName(const QString& name);

// Writes all bytes to the open descriptor, also when the kernel takes them in pieces; false
// with errno set when it fails.
bool writeAll(int fd, const QByteArray& bytes);

// Far above any real history or label; a larger file is refused unread.
inline constexpr qint64 readLimit = qint64(512) * 1024 * 1024;

// What identifies the content at a path as last seen: a file replaced or written to since
// differs in at least one field.
struct Stamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Stamp&) const = default;
};

// The stamp of the entry at the path itself (a link is not followed).
Stamp stampOf(const QString& path);

// Whether the entry at the path (a link itself, not what it points to) is something other
// than a plain file; false when nothing is there.
bool isSpecial(const QString& path);

enum class Links { refuse, follow };

struct ReadResult {
    enum Status { ok, missing, notRegular, tooLarge, failed };
    Status status = failed;
    QByteArray bytes;
    // What was read (only with ok).
    Stamp stamp;
    // Why it was not read, in German (not with ok or missing).
    QString error;
};

// Reads the whole file. Only a plain file of at most `limit` bytes is read; with
// Links::refuse a link at the path counts as not a plain file, with Links::follow the
// entry it leads to is judged. Opening never waits (a FIFO is refused, not waited on).
ReadResult read(const QString& path, Links links = Links::refuse, qint64 limit = readLimit);

// The mode of every file written here: readable and writable by this user only.
inline constexpr unsigned privateMode = 0600;

// Makes the folder (0700, in a folder that exists) or closes an existing one of this user to
// everyone else. A link or a folder of another user is left alone. Whether a folder is there.
bool privateFolder(const QString& path);

// Replaces the file with the bytes in one step (a temporary file beside it, synced, then
// renamed over it): a failed write leaves the old file as it was. The temporary is named
// "<name>.schreibt-" and six random letters and digits, a name no copy of the seller's has, so
// a start can tell what a crash left behind. The file gets privateMode,
// also when the old one had another. A link, folder, FIFO or device at the path is refused
// and stays. The result is the reason of a failure, nothing on success.
std::optional<QString> write(const QString& path, const QByteArray& bytes);

} // namespace SafeFile
