// What reading the history costs the seller at start: in a fresh process each time (the heap
// empty, nothing of a previous round in the caches of the allocator), the way the application
// reads it once per start. Goals at 100,000 real-shaped shipments: the first decode under
// 300 ms with under 120 MB added to the process, and the history searchable (read, decoded and
// indexed, as the history page's first results need it) within 500 ms; the application starts
// this read before its window shows, so the figure from the start of the read is the upper
// bound of the wait after the window showed.
//
// The benchmark starts this program again for every round with a hidden first argument; the
// fresh process reports its figures on one line of standard output.
#include "BenchHistory.h"
#include "BenchMemory.h"
#include "BenchStore.h"
#include "support/PrivateHome.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <unistd.h>

namespace {

const char* const decodeRound = "--history-decode-round";
const char* const searchableRound = "--history-searchable-round";

QString selfPath;

double milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// The processor time the process has used, on all its threads: on a machine busy with other
// work it tells what the decode itself costs, where the time on the clock also counts the
// waits for a core. The decode runs on several threads, so this is more than its time on the
// clock on a quiet machine.
double processCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One fresh process: decodes the file once and lets go of the list, as start-up and quitting
// do. The file's bytes are let go of before the memory is measured, as the reading worker
// does.
int decodeOnce(const QString& path) {
    const double residentBefore = bench::residentMegabytes();
    const double heapBefore = bench::heapInUseMegabytes();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    QByteArray bytes = file.readAll();
    const double cpuStart = processCpuMilliseconds();
    const auto decodeStart = std::chrono::steady_clock::now();
    QList<Shipment> history = Shipment::decodeList(bytes);
    const double decodeMs = milliseconds(decodeStart);
    const double decodeCpuMs = processCpuMilliseconds() - cpuStart;
    bytes = {};
    const double addedMB = bench::residentMegabytes() - residentBefore;
    const double heapMB = bench::heapInUseMegabytes() - heapBefore;
    const qsizetype count = history.size();
    const auto freeStart = std::chrono::steady_clock::now();
    history = {};
    const double freeMs = milliseconds(freeStart);
    std::printf("%lld %.3f %.3f %.3f %.3f %.3f\n", static_cast<long long>(count), decodeMs, freeMs,
                addedMB, heapMB, decodeCpuMs);
    return 0;
}

// One fresh process: a store reads the history file and indexes it for the search.
int searchableOnce(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    BenchStore b;
    if (!b.store->files().write(b.store->historyFileName(), bytes)) return 1;
    const double cpuStart = processCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    b.store->setHistory(b.store->readHistory());
    const double searchableMs = milliseconds(start);
    std::printf("%lld %.3f %.3f\n", static_cast<long long>(b.store->history().size()), searchableMs,
                processCpuMilliseconds() - cpuStart);
    return 0;
}

// The history file of `count` shipments, written once for all rounds.
struct HistoryFile {
    QTemporaryDir dir;
    QString path;
    explicit HistoryFile(int count) : path(dir.filePath(QStringLiteral("brunsel.json"))) {
        QFile file(path);
        const QByteArray text = Shipment::encodeList(benchHistory(count));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) path.clear();
    }
};

// Runs one round in a fresh process and returns its line of figures, split; empty on failure.
QList<QByteArray> round(const char* mode, const QString& path) {
    QProcess child;
    child.start(selfPath, {QString::fromLatin1(mode), path});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return {};
    return child.readAllStandardOutput().trimmed().split(' ');
}

void FirstHistoryDecodeInAFreshProcess(benchmark::State& state) {
    const HistoryFile history(int(state.range(0)));
    if (history.path.isEmpty()) {
        state.SkipWithError("the history file could not be written");
        return;
    }
    double freeMs = 0;
    double addedMB = 0;
    double heapMB = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        const QList<QByteArray> figures = round(decodeRound, history.path);
        if (figures.size() != 6 || figures[0].toLongLong() != state.range(0)) {
            state.SkipWithError("the fresh process did not decode the history");
            return;
        }
        state.SetIterationTime(figures[1].toDouble() / 1000.0);
        freeMs += figures[2].toDouble();
        addedMB = std::max(addedMB, figures[3].toDouble());
        heapMB = std::max(heapMB, figures[4].toDouble());
        cpuMs += figures[5].toDouble();
    }
    const double rounds = double(state.iterations());
    state.counters["freeMs"] = freeMs / rounds;
    state.counters["cpuMs"] = cpuMs / rounds;
    state.counters["addedMB"] = addedMB;
    state.counters["heapMB"] = heapMB;
    QFile file(history.path);
    state.counters["fileMB"] = double(file.size()) / 1e6;
}
BENCHMARK(FirstHistoryDecodeInAFreshProcess)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void HistorySearchableInAFreshProcess(benchmark::State& state) {
    const HistoryFile history(int(state.range(0)));
    if (history.path.isEmpty()) {
        state.SkipWithError("the history file could not be written");
        return;
    }
    double cpuMs = 0;
    for (auto _ : state) {
        const QList<QByteArray> figures = round(searchableRound, history.path);
        if (figures.size() != 3 || figures[0].toLongLong() != state.range(0)) {
            state.SkipWithError("the fresh process did not read the history");
            return;
        }
        state.SetIterationTime(figures[1].toDouble() / 1000.0);
        cpuMs += figures[2].toDouble();
    }
    state.counters["cpuMs"] = cpuMs / double(state.iterations());
}
BENCHMARK(HistorySearchableInAFreshProcess)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // The rounds inherit it.
    const PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], decodeRound) == 0)
        return decodeOnce(QString::fromLocal8Bit(argv[2]));
    QGuiApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], searchableRound) == 0)
        return searchableOnce(QString::fromLocal8Bit(argv[2]));
    selfPath = QCoreApplication::applicationFilePath();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
