#include "printing/Printing.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringDecoder>
#include <atomic>
#include <qcoro/qcoroprocess.h>

namespace Printing {

namespace {

std::atomic<qint64> limitMs{15'000};
int running = 0; // runAsync() frames alive; main thread only

QString decodeRepairing(const QByteArray& bytes) {
    // QStringDecoder replaces every invalid sequence by U+FFFD.
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// The seller reads the print tools' own messages after ours. CUPS speaks the language the
// environment names, whether or not the C library has that locale installed; only the
// messages change, so the tools' output keeps its form ("lpstat -d" still ends in ": name").
QProcessEnvironment germanMessages() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("de_DE.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("de"));
    return environment;
}

void prepare(QProcess& process, const QString& program, const QStringList& arguments) {
    process.setProcessEnvironment(germanMessages());
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
}

ToolResult ended(QProcess& process) {
    ToolResult result;
    result.out = decodeRepairing(process.readAllStandardOutput());
    result.err = decodeRepairing(process.readAllStandardError());
    // A tool ended by a signal has no exit status of its own: it failed.
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Qt's text of a failed start is English ("execve: No such file or directory").
ToolResult notStarted(const QString& program) {
    const QString name = QFileInfo(program).fileName();
    const bool found = program.contains(QLatin1Char('/'))
                           ? QFileInfo::exists(program)
                           : !QStandardPaths::findExecutable(program).isEmpty();
    return {-1,
            {},
            found ? QStringLiteral("Das Druckprogramm „%1“ ließ sich nicht starten.").arg(name)
                  : QStringLiteral("Das Druckprogramm „%1“ ist nicht installiert.").arg(name)};
}

ToolResult silent() {
    ToolResult result;
    result.timedOut = true;
    return result;
}

ToolResult dropped() {
    ToolResult result;
    result.ownerGone = true;
    return result;
}

} // namespace

std::chrono::milliseconds toolTimeLimit() {
    return std::chrono::milliseconds(limitMs.load());
}

void setToolTimeLimit(std::chrono::milliseconds limit) {
    limitMs.store(limit.count());
}

ToolResult run(const QString& program, const QStringList& arguments) {
    QProcess process;
    prepare(process, program, arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1)) return notStarted(program);
    if (!process.waitForFinished(int(toolTimeLimit().count()))) {
        process.kill();
        process.waitForFinished(-1);
        return silent();
    }
    return ended(process);
}

int runningTools() {
    return running;
}

QCoro::Task<ToolResult> runAsync(QString program, QStringList arguments,
                                 QPointer<const QObject> owner) {
    const struct Count {
        Count() { ++running; }
        ~Count() { --running; }
    } count;
    const bool owned = !owner.isNull();
    QProcess process;
    prepare(process, program, arguments);
    // Nobody waits for the answer any more: the wait ends with the tool, on the next turn of
    // the event loop, when the owner is long gone and nothing is handed to it.
    if (owned) QObject::connect(owner, &QObject::destroyed, &process, &QProcess::kill);
    process.start(QIODevice::ReadOnly);
    const bool started = co_await qCoro(process).waitForStarted(toolTimeLimit());
    if (owned && !owner) {
        process.kill();
        co_await qCoro(process).waitForFinished(std::chrono::seconds(5));
        co_return dropped();
    }
    if (!started) co_return notStarted(program);
    if (!co_await qCoro(process).waitForFinished(toolTimeLimit())) {
        process.kill();
        co_await qCoro(process).waitForFinished(std::chrono::seconds(5));
        co_return owned && !owner ? dropped() : silent();
    }
    if (owned && !owner) co_return dropped();
    co_return ended(process);
}

} // namespace Printing
