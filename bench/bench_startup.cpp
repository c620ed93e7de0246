// Start-up of the whole application in demo mode on the offscreen platform: from starting
// the process to the first answer of its running event loop, which comes only after the
// main window was shown. The answer is asked the way a second start asks it (the
// single-instance socket). Reports the resident memory at that moment as a counter. The
// argument is the number of shipments in the demo's history file, each with its label PDF in
// the labels folder: the window must not wait for a long history or for the list of its
// labels, which arrive off the main thread.
#include "BenchHistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

bool askShown(const QString& runtime) {
    const QStringList sockets = QDir(runtime).entryList({QStringLiteral("*.socket")}, QDir::System);
    if (sockets.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(QDir(runtime).filePath(sockets.first()));
    if (!socket.waitForConnected(200)) {
        return false;
    }
    socket.write("show\n");
    return socket.waitForBytesWritten(1000) && socket.waitForReadyRead(5000) &&
           socket.readAll().startsWith("ok");
}

double residentMegabytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

void StartupToShownMainWindow(benchmark::State& state) {
    const QList<Shipment> shipments = benchHistory(int(state.range(0)));
    const QByteArray history = shipments.isEmpty() ? QByteArray() : Shipment::encodeList(shipments);
    // One label folder for every start; each start's data folder links to it.
    QTemporaryDir labels;
    for (const Shipment& shipment : shipments) {
        QFile label(labels.filePath(shipment.labelFile));
        if (!label.open(QIODevice::WriteOnly)) {
            state.SkipWithError("a label file could not be written");
            return;
        }
    }
    double rss = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("run"));
        if (!history.isEmpty()) {
            const QString folder = home.filePath(QStringLiteral("data/Stapelmaus"));
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/brunsel-demo.json"));
            if (!file.open(QIODevice::WriteOnly) || file.write(history) != history.size() ||
                !QFile::link(labels.path(), folder + QStringLiteral("/labels"))) {
                state.SkipWithError("the history file could not be written");
                return;
            }
        }
        // The runtime folder counts only when it is private to its owner.
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner |
                                                                        QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        QProcess app;
        app.setProcessEnvironment(environment);

        QElapsedTimer clock;
        clock.start();
        app.start(QStringLiteral(STAPELMAUS_EXECUTABLE), {QStringLiteral("--demo")});
        bool shown = false;
        while (!shown && clock.elapsed() < 30000 && app.state() != QProcess::NotRunning) {
            shown = askShown(home.filePath(QStringLiteral("run")));
            if (!shown) {
                QThread::msleep(2);
            }
        }
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (!shown) {
            state.SkipWithError("the main window was not shown");
        }
        rss = residentMegabytes(app.processId());
        app.kill();
        app.waitForFinished();
    }
    state.counters["rss_MB"] = rss;
}
BENCHMARK(StartupToShownMainWindow)
    ->Arg(0)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
