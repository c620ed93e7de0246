#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Entries a seller's disk can hold where a plain file is expected, made inside a test's own
// temporary folder (never on the machine's own device nodes).
namespace special {

inline bool fifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A character device with the numbers of /dev/zero (needs the right to make device nodes).
inline bool zeroDevice(const QString& path) {
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

inline bool link(const QString& target, const QString& path) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) ==
           0;
}

// A file of the given size that takes no room on disk.
inline bool sparse(const QString& path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Marks a file or folder immutable for as long as it lives: not even root may replace,
// rename or (for a folder) add to it, so a write there fails for real. ok() is false where
// the file system or the process cannot set the mark.
class Immutable {
public:
    explicit Immutable(QString path) : path_(std::move(path)) {
        ok_ = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
    }
    ~Immutable() { release(); }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool ok() const { return ok_; }
    void release() {
        if (ok_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        ok_ = false;
    }

private:
    QString path_;
    bool ok_ = false;
};

} // namespace special
