/*
 * Hands out a byte array front to back, moving one read offset forward until it reaches the size.
 */
#include "client/OnceOnlyBody.h"

#include <algorithm>
#include <cstring>

OnceOnlyBody::OnceOnlyBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent)
    , bytes_(std::move(bytes)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 OnceOnlyBody::bytesAvailable() const {
    return bytes_.size() - read_ + QIODevice::bytesAvailable();
}

qint64 OnceOnlyBody::readData(char* data, qint64 maxSize) {
    const qint64 count = std::min(maxSize, qint64(bytes_.size()) - read_);
    // With 10 bytes and 8 read, a request for 5 gets 2; the next gets -1.
    if (count <= 0) return -1; // the end: nothing more will ever come
    std::memcpy(data, bytes_.constData() + read_, size_t(count));
    read_ += count;
    return count;
}
