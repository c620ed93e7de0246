/*
 * Hands each diagnostic line to the installed sink, or to standard error while that is empty.
 */
#include "client/ClientLog.h"

#include <unistd.h>

namespace {

// Made on first call, so logging works even during static initialisation.
ClientLogSink& sink() {
    static ClientLogSink current;
    return current;
}

void writeToStandardError(const QString& message) {
    const QByteArray line = QStringLiteral("[Stapelmaus] ").toUtf8() + message.toUtf8() + '\n';
    const char* data = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size_t(left));
        // A partial write goes on with the rest; an error drops it.
        if (n <= 0) return;
        data += n;
        left -= n;
    }
}

} // namespace

void clientLog(const QString& line) {
    if (sink())
        sink()(line);
    else
        writeToStandardError(line);
}

void setClientLogSink(ClientLogSink newSink) {
    sink() = std::move(newSink);
}
