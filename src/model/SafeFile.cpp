#include "model/SafeFile.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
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
    return QString::fromLocal8Bit(std::strerror(error));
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

} // namespace

Stamp stampOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return stampFrom(info);
}

bool isSpecial(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return !S_ISREG(info.st_mode);
}

ReadResult read(const QString& path, Links links, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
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

std::optional<QString> write(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes through a link to its target and would put a plain file in place of
    // a FIFO or device; neither may happen to what lies at our path.
    if (isSpecial(path)) return notPlain + QStringLiteral(" (Verknüpfung, Ordner oder Gerät)");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

} // namespace SafeFile
