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
    // A start in demo mode answers only the request of a demo start; any other is told
    // "other", and the round would wait for an answer that never comes.
    socket.write("show demo\n");
    return socket.waitForBytesWritten(1000) && socket.waitForReadyRead(5000) &&
           socket.readAll().startsWith("ok");
}

// A figure of /proc/<pid>/status in megabytes: "VmRSS" the resident memory now, "VmHWM" its
// peak so far.
double statusMegabytes(qint64 pid, const QByteArray& field = "VmRSS") {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':')) {
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// A demo start's home: the history file of the shipments and their labels folder (a link to
// one folder shared by every round), and a runtime folder private to its owner.
class DemoHome {
public:
    DemoHome(const QByteArray& history, const QString& labels) {
        QDir(home_.path()).mkpath(QStringLiteral("run"));
        if (!history.isEmpty()) {
            const QString folder = home_.filePath(QStringLiteral("data/Stapelmaus"));
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/brunsel-demo.json"));
            ready_ = file.open(QIODevice::WriteOnly) && file.write(history) == history.size() &&
                     QFile::link(labels, folder + QStringLiteral("/labels"));
        }
        // The runtime folder counts only when it is private to its owner.
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
    }

    bool ready() const { return ready_; }
    QString runtime() const { return home_.filePath(QStringLiteral("run")); }

    // Starts the application in demo mode on the offscreen platform.
    void start(QProcess& app) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           home_.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(STAPELMAUS_EXECUTABLE), {QStringLiteral("--demo")});
    }

    // Waits until the started application answers from its running event loop; false when it
    // did not within a minute (a machine under load may be slow by far) or ended.
    bool waitUntilShown(const QProcess& app, const QElapsedTimer& clock) const {
        while (clock.elapsed() < 60000 && app.state() != QProcess::NotRunning) {
            if (askShown(runtime())) return true;
            QThread::msleep(2);
        }
        return false;
    }

private:
    QTemporaryDir home_;
    bool ready_ = true;
};

// The history of `count` shipments in the file's form, with an empty label file of each in
// `labels`; false when a label could not be written.
bool demoHistory(int count, QByteArray& history, const QTemporaryDir& labels) {
    const QList<Shipment> shipments = benchHistory(count);
    history = shipments.isEmpty() ? QByteArray() : Shipment::encodeList(shipments);
    for (const Shipment& shipment : shipments) {
        QFile label(labels.filePath(shipment.labelFile));
        if (!label.open(QIODevice::WriteOnly)) return false;
    }
    return true;
}

void StartupToShownMainWindow(benchmark::State& state) {
    QByteArray history;
    QTemporaryDir labels;
    if (!demoHistory(int(state.range(0)), history, labels)) {
        state.SkipWithError("a label file could not be written");
        return;
    }
    double rss = 0;
    for (auto _ : state) {
        const DemoHome home(history, labels.path());
        if (!home.ready()) {
            state.SkipWithError("the history file could not be written");
            return;
        }
        QProcess app;
        QElapsedTimer clock;
        clock.start();
        home.start(app);
        const bool shown = home.waitUntilShown(app, clock);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (!shown) {
            state.SkipWithError("the main window was not shown");
        }
        rss = statusMegabytes(app.processId());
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

// The application's peak memory over its start with the history of `shipments`: the window
// shown, the history read, indexed and its labels listed, then left idle. Counters: the peak
// of the resident memory (peakMB), and what it still holds at the end (heldMB).
void StartupPeakMemory(benchmark::State& state) {
    QByteArray history;
    QTemporaryDir labels;
    if (!demoHistory(int(state.range(0)), history, labels)) {
        state.SkipWithError("a label file could not be written");
        return;
    }
    double peak = 0;
    double held = 0;
    for (auto _ : state) {
        const DemoHome home(history, labels.path());
        if (!home.ready()) {
            state.SkipWithError("the history file could not be written");
            return;
        }
        QProcess app;
        QElapsedTimer clock;
        clock.start();
        home.start(app);
        if (!home.waitUntilShown(app, clock)) {
            state.SkipWithError("the main window was not shown");
            app.kill();
            app.waitForFinished();
            return;
        }
        // The history's read is long over after 12 s, also on a loaded machine.
        while (clock.elapsed() < 12000 && app.state() != QProcess::NotRunning)
            QThread::msleep(50);
        peak = statusMegabytes(app.processId(), "VmHWM");
        held = statusMegabytes(app.processId(), "VmRSS");
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        app.kill();
        app.waitForFinished();
    }
    state.counters["peakMB"] = peak;
    state.counters["heldMB"] = held;
}
BENCHMARK(StartupPeakMemory)
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
