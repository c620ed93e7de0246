#include "printing/Printing.h"

#include <QProcess>
#include <QStringDecoder>

namespace Printing {

namespace {

QString decodeRepairing(const QByteArray& bytes) {
    // QStringDecoder replaces every invalid sequence by U+FFFD.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

} // namespace

ToolResult run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) return {-1, {}, process.errorString()};
    process.waitForFinished(-1);
    ToolResult result;
    result.out = decodeRepairing(process.readAllStandardOutput());
    result.err = decodeRepairing(process.readAllStandardError());
    // A tool ended by a signal has no exit status of its own: it failed.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace Printing
