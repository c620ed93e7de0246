// Saving the two files that grow with the business: the shipment history (pretty-printed,
// sorted keys; rewritten whole on a worker thread after a purchase's line went to its tail file)
// and the journal (compact). Each save rewrites the whole file atomically.
#include "BenchHistory.h"
#include "BenchMemory.h"
#include "BenchStore.h"
#include "LongestBlock.h"
#include "store/StoreFixture.h"
#include "support/AwaitTask.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// Ticks a parcel off the way the journal workflow does: one entry's packing time changes.
void tickOne(Store& s) {
    JournalEntry& e = StoreTestAccess::journal(s)[StoreTestAccess::journal(s).size() / 2];
    e.packedAt = e.packedAt ? std::nullopt : std::optional(QDateTime::currentDateTimeUtc());
}

QList<JournalEntry> journal(int count) {
    QList<JournalEntry> list;
    list.reserve(count);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        JournalEntry e;
        e.id = 300000000000000 + i;
        e.seq = i % 60 + 1;
        e.code = JournalEntry::makeCode(e.seq, now);
        e.day = QStringLiteral("2026-03-05");
        e.number = QStringLiteral("#%1").arg(10000 + i);
        e.shop = QStringLiteral("Kleine Werkstatt (Shopify)");
        e.recipient = QStringLiteral("Greta Probst");
        e.place = QStringLiteral("München");
        e.product = QStringLiteral("Großbrief");
        for (int k = 0; k < 3; ++k) {
            JournalItem item;
            item.qty = QStringLiteral("2");
            item.title = QStringLiteral("Lesezeichen aus Leder");
            item.detail = QStringLiteral("Prägung: Für Ida, Farbe: Cognac");
            item.image = QStringLiteral("https://cdn.shopify.com/s/files/1/0000/lesezeichen.jpg");
            item.attrs =
                QStringList{QStringLiteral("Prägung: Für Ida"), QStringLiteral("Farbe: Cognac")};
            item.sku = QStringLiteral("LESEZ-COG");
            e.items.append(item);
        }
        e.notes = QStringList{QStringLiteral("Ist ein Geschenk, danke fürs schöne Verpacken!")};
        e.boughtAt = now;
        if (i % 2) e.packedAt = now;
        list.append(e);
    }
    return list;
}

// The first save of a run encodes every entry.
void SaveHistory20000Cold(benchmark::State& state) {
    const QList<Shipment> entries = benchHistory(20000);
    for (auto _ : state) {
        state.PauseTiming();
        BenchStore b;
        b.store->setHistory(entries);
        state.ResumeTiming();
        b.store->saveHistory();
        test_support::awaitTask(b.store->historySaved());
    }
}

// What a label purchase costs: one more entry, the search index and the whole file.
void AppendAndSaveHistory20000(benchmark::State& state) {
    BenchStore b;
    b.store->setHistory(benchHistory(20000));
    b.store->saveHistory();
    qint64 next = 1;
    for (auto _ : state) {
        QList<Shipment> grown = b.store->history();
        Shipment s = grown.last();
        s.orderId += next++;
        s.labelFile = QStringLiteral("%1-x.pdf").arg(s.orderId);
        grown.append(s);
        b.store->setHistory(std::move(grown));
        b.store->saveHistory();
        test_support::awaitTask(b.store->historySaved());
    }
}

// The longest time the main thread is kept busy by recording a purchase and saving the
// history afterwards: the recording itself (tail line synced, entry appended, rewrite asked
// for), then every gap between turns of the event loop until the rewrite has ended and the
// tail is emptied. Goal at 100,000 shipments: under 8 ms.
void PurchaseSavingLongestBlock(benchmark::State& state) {
    BenchStore b;
    b.store->setHistory(benchHistory(int(state.range(0))));
    b.store->saveHistory();
    test_support::awaitTask(b.store->historySaved());
    qint64 orderId = 1;
    double longest = 0;
    double longestRecording = 0;
    for (auto _ : state) {
        LongestBlock blocks;
        StoreTestAccess::recordPurchase(*b.store, orderId++);
        longestRecording = std::max(longestRecording, double(blocks.turn()) / 1e6);
        test_support::awaitTask(b.store->historySaved());
        const qint64 block = blocks.end();
        state.SetIterationTime(double(block) / 1e9);
        longest = std::max(longest, double(block) / 1e6);
    }
    state.counters["longestMs"] = longest;
    state.counters["recordingMs"] = longestRecording;
}

void SaveJournal2000Cold(benchmark::State& state) {
    const QList<JournalEntry> entries = journal(2000);
    for (auto _ : state) {
        state.PauseTiming();
        BenchStore b;
        // The journal has no setter of its own: it is loaded from the file like at start.
        b.store->files().write(b.store->journalFileName(), JournalEntry::encodeList(entries));
        b.store->loadJournal();
        state.ResumeTiming();
        b.store->saveJournal();
    }
}

// What ticking a parcel off on the pack list costs.
void TickAndSaveJournal2000(benchmark::State& state) {
    BenchStore b;
    b.store->files().write(b.store->journalFileName(), JournalEntry::encodeList(journal(2000)));
    b.store->loadJournal();
    b.store->saveJournal();
    for (auto _ : state) {
        tickOne(*b.store);
        b.store->saveJournal();
    }
}

// What a history of 100,000 shipments (about 62 MB of file) adds to the resident memory once
// it is read at start and saved once. Goal: under 120 MB.
void ResidentMemoryOfHistory100000(benchmark::State& state) {
    for (auto _ : state) {
        BenchStore b;
        const QString name = b.store->historyFileName();
        b.store->files().write(name, Shipment::encodeList(benchHistory(100000)));
        const double before = bench::residentMegabytes();
        const double heapBefore = bench::heapInUseMegabytes();
        b.store->setHistory(b.store->readHistory());
        b.store->saveHistory();
        test_support::awaitTask(b.store->historySaved());
        const double after = bench::residentMegabytes();
        state.counters["addedMB"] = after - before;
        state.counters["heapMB"] = bench::heapInUseMegabytes() - heapBefore;
        if (b.store->history().size() != 100000) state.SkipWithError("history not read");
    }
}

} // namespace

BENCHMARK(ResidentMemoryOfHistory100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveHistory20000Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(AppendAndSaveHistory20000)->Unit(benchmark::kMillisecond);
BENCHMARK(PurchaseSavingLongestBlock)
    ->Arg(0)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveJournal2000Cold)->Unit(benchmark::kMillisecond);
BENCHMARK(TickAndSaveJournal2000)->Unit(benchmark::kMillisecond);
