#include "model/SafeFile.h"

#include "model/SystemErrors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

Stamp stampFrom(const struct stat& info) {
    Stamp stamp;
    stamp.exists = true;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    return stamp;
}

QString systemError(int error) {
    return SystemErrors::text(error);
}

ReadResult refused(ReadResult::Status status, QString error) {
    ReadResult result;
    result.status = status;
    result.error = std::move(error);
    return result;
}

const QString notPlain = QStringLiteral("keine gewöhnliche Datei");

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool isLoneEscape(QStringView text, qsizetype at) {
    const char16_t unit = text[at].unicode();
    return unit >= 0xDC80 && unit <= 0xDCFF && (at == 0 || !text[at - 1].isHighSurrogate());
}

} // namespace

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += wrote;
    }
    return true;
}

QString decodeName(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar c = b[i];
        const int length = c < 0x80                 ? 1
                           : c >= 0xC2 && c <= 0xDF ? 2
                           : c >= 0xE0 && c <= 0xEF ? 3
                           : c >= 0xF0 && c <= 0xF4 ? 4
                                                    : 0;
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k)
            valid = (b[i + k] & 0xC0) == 0x80;
        // Overlong forms, encoded surrogates and code points beyond U+10FFFF.
        if (valid && length == 3)
            valid = !(c == 0xE0 && b[i + 1] < 0xA0) && !(c == 0xED && b[i + 1] >= 0xA0);
        if (valid && length == 4)
            valid = !(c == 0xF0 && b[i + 1] < 0x90) && !(c == 0xF4 && b[i + 1] >= 0x90);
        if (valid) {
            text += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            text += QChar(char16_t(0xDC00 + c));
            ++i;
        }
    }
    return text;
}

QByteArray encodeName(const QString& name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype run = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (!isLoneEscape(name, i)) continue;
        bytes += QStringView(name).mid(run, i - run).toUtf8();
        bytes += char(name[i].unicode() - 0xDC00);
        run = i + 1;
    }
    bytes += QStringView(name).mid(run).toUtf8();
    return bytes;
}

Stamp stampOf(const QString& path) {
    struct stat info {};
    if (::lstat(encodeName(path).constData(), &info) != 0) return {};
    return stampFrom(info);
}

bool isSpecial(const QString& path) {
    struct stat info {};
    if (::lstat(encodeName(path).constData(), &info) != 0) return false;
    return !S_ISREG(info.st_mode);
}

ReadResult read(const QString& path, Links links, qint64 limit) {
    const QByteArray name = encodeName(path);
    struct stat info {};
    const int found =
        links == Links::follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    if (found != 0) {
        if (errno == ENOENT) return refused(ReadResult::missing, {});
        return refused(ReadResult::failed, systemError(errno));
    }
    if (!S_ISREG(info.st_mode)) return refused(ReadResult::notRegular, notPlain);

    // Checked again on the open file: the entry may have been swapped meanwhile.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    if (links == Links::refuse) flags |= O_NOFOLLOW;
    Descriptor file{::open(name.constData(), flags)};
    if (file.fd < 0) {
        if (errno == ELOOP) return refused(ReadResult::notRegular, notPlain);
        return refused(ReadResult::failed, systemError(errno));
    }
    if (::fstat(file.fd, &info) != 0) return refused(ReadResult::failed, systemError(errno));
    if (!S_ISREG(info.st_mode)) return refused(ReadResult::notRegular, notPlain);
    const auto tooLarge = [limit] {
        return refused(ReadResult::tooLarge,
                       QStringLiteral("größer als %1 MB").arg(limit / (1024 * 1024)));
    };
    if (info.st_size > limit) return tooLarge();

    ReadResult result;
    result.stamp = stampFrom(info);
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    // Read to the end, not to the size seen above: the file may grow meanwhile.
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refused(ReadResult::failed, systemError(errno));
        if (got == 0) break;
        if (bytes.size() + got > limit) return tooLarge();
        bytes.append(chunk, qsizetype(got));
    }
    result.status = ReadResult::ok;
    result.bytes = std::move(bytes);
    return result;
}

bool privateFolder(const QString& path) {
    const QByteArray name = encodeName(path);
    // The mode is set outright (by name: a umask of 0777 leaves a folder that cannot even be
    // opened): the umask may take more than the group's and others' rights, and 0177 takes
    // the owner's own search right.
    if (::mkdir(name.constData(), 0700) == 0) return ::chmod(name.constData(), 0700) == 0;
    if (errno != EEXIST) return false;
    const Descriptor folder{
        ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (folder.fd < 0) return false;
    struct stat info {};
    if (::fstat(folder.fd, &info) == 0 && info.st_uid == ::geteuid() &&
        (info.st_mode & 07777) != 0700)
        ::fchmod(folder.fd, 0700);
    return true;
}

std::optional<QString> write(const QString& path, const QByteArray& bytes) {
    // Written by hand rather than with QSaveFile: that one writes through a link to its
    // target, would put a plain file in place of a FIFO or device, and cannot name a file
    // whose name is not UTF-8.
    const QByteArray target = encodeName(path);
    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return notPlain + QStringLiteral(" (Verknüpfung, Ordner oder Gerät)");

    QByteArray temporary = target + ".schreibt-XXXXXX";
    Descriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
    if (file.fd < 0) return systemError(errno);
    const auto fail = [&] {
        const int error = errno;
        ::unlink(temporary.constData());
        return systemError(error);
    };
    // What these files hold (addresses, labels, the seller's data) is for this user alone,
    // also where an older file was readable by others.
    if (::fchmod(file.fd, mode_t(privateMode)) != 0) return fail();
    if (!writeAll(file.fd, bytes) || ::fsync(file.fd) != 0) return fail();
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) return fail();
    if (::rename(temporary.constData(), target.constData()) != 0) return fail();
    // The new name is only durable once the folder is synced: a power loss could otherwise
    // bring the old file back after the write was reported done.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : target.left(slash);
    Descriptor directory{::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (directory.fd < 0 || (::fsync(directory.fd) != 0 && errno != EINVAL))
        return systemError(errno);
    return std::nullopt;
}

} // namespace SafeFile
