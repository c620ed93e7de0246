#include "store/HistoryTail.h"

#include "model/SafeFile.h"
#include "model/SystemErrors.h"

#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HistoryTail {

namespace {

QString systemError() {
    return SystemErrors::text(errno);
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// A new file's name is only durable once its folder is synced.
void syncFolder(const QString& path) {
    Descriptor folder{::open(SafeFile::encodeName(QFileInfo(path).path()).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) ::fsync(folder.fd);
}

const QString notPlain = QStringLiteral("keine gewöhnliche Datei");

} // namespace

QString fileName(const QString& historyFileName) {
    QString base = historyFileName;
    if (base.endsWith(QStringLiteral(".json"))) base.chop(5);
    return base + QStringLiteral("-nachtrag.jsonl");
}

QByteArray line(const Shipment& shipment) {
    return shipment.toJson().toJson(JsonValue::Layout::Compact, true) + '\n';
}

std::optional<QString> append(const QString& path, const QByteArray& line) {
    Descriptor file{::open(SafeFile::encodeName(path).constData(),
                           O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                           mode_t(SafeFile::privateMode))};
    if (file.fd < 0) return errno == ELOOP ? notPlain : systemError();
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return systemError();
    if (!S_ISREG(info.st_mode)) return notPlain;
    // A tail written before the data files became private is closed now.
    if ((info.st_mode & 07777) != SafeFile::privateMode)
        ::fchmod(file.fd, mode_t(SafeFile::privateMode));
    QByteArray bytes = line;
    if (info.st_size > 0) {
        char last = '\n';
        if (::pread(file.fd, &last, 1, info.st_size - 1) != 1) return systemError();
        if (last != '\n') bytes.prepend('\n');
    }
    if (!SafeFile::writeAll(file.fd, bytes) || ::fdatasync(file.fd) != 0) return systemError();
    if (info.st_size == 0) syncFolder(path);
    return std::nullopt;
}

Contents read(const QString& path, qint64 limit) {
    Contents contents;
    SafeFile::ReadResult file = SafeFile::read(path, SafeFile::Links::refuse, limit);
    if (file.status == SafeFile::ReadResult::missing) return contents;
    if (file.status != SafeFile::ReadResult::ok) {
        contents.error = file.error;
        contents.tooLarge = file.status == SafeFile::ReadResult::tooLarge;
        return contents;
    }
    const QByteArray& bytes = file.bytes;
    const auto take = [&](QByteArrayView text) {
        text = text.trimmed();
        if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
        // Only an object can be an entry: anything else is told apart without a parse (a tail
        // of many short lines of garbage costs no exception per line).
        if (text.isEmpty() || text.front() != '{' || text.back() != '}') return false;
        try {
            contents.shipments.append(Shipment::fromJson(Json::parse(text)));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', start)) {
        const QByteArrayView text(bytes.constData() + start, end - start);
        start = end + 1;
        if (!text.trimmed().isEmpty() && !take(text)) ++contents.unreadableLines;
    }
    // The last line without its newline: an entry when it reads as one. A line cut short by a
    // crash during its append never does, as an entry's object closes only at its end.
    const QByteArrayView last = QByteArrayView(bytes).sliced(start);
    if (last.trimmed().isEmpty() || take(last))
        start = bytes.size();
    else
        ++contents.unreadableLines;
    contents.length = start;
    return contents;
}

qint64 length(const QString& path) {
    return SafeFile::stampOf(path).size;
}

std::optional<QString> dropFront(const QString& path, qint64 length, qint64 limit) {
    if (length <= 0) return std::nullopt;
    SafeFile::ReadResult file = SafeFile::read(path, SafeFile::Links::refuse, limit);
    if (file.status == SafeFile::ReadResult::missing) return std::nullopt;
    if (file.status != SafeFile::ReadResult::ok) return file.error;
    if (file.bytes.size() > length) return SafeFile::write(path, file.bytes.mid(length));
    // Emptied without a sync: should the emptying not survive a crash, the lines come back,
    // and the history, which holds them now, does not take them twice.
    Descriptor emptied{::open(SafeFile::encodeName(path).constData(),
                              O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (emptied.fd < 0 || ::ftruncate(emptied.fd, 0) != 0) return systemError();
    return std::nullopt;
}

bool samePurchase(const Shipment& a, const Shipment& b) {
    return a.orderId == b.orderId &&
           a.boughtAt.toSecsSinceEpoch() == b.boughtAt.toSecsSinceEpoch() &&
           a.shippingId == b.shippingId && a.labelFile == b.labelFile;
}

qsizetype takeIn(QList<Shipment>& history, const QList<Shipment>& entries) {
    const qsizetype before = history.size();
    for (const Shipment& entry : entries) {
        // The entries sought are recent: the search starts at the end.
        const bool known = std::any_of(history.crbegin(), history.crend(),
                                       [&](const Shipment& s) { return samePurchase(s, entry); });
        if (!known) history.append(entry);
    }
    return history.size() - before;
}

} // namespace HistoryTail
