#include "store/Log.h"

#include <unistd.h>

void log(const QString& message) {
    const QByteArray line = QStringLiteral("[Stapelmaus] ").toUtf8() + message.toUtf8() + '\n';
    // One write(2) of the whole line; a short write is finished rather than dropped.
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size_t(left));
        if (n <= 0) return;
        data += n;
        left -= n;
    }
}
