// The two pages of the main window with a long record behind them, from the seller's action
// to the repainted page. Goals: the history with 20,000 shipments opens in under 100 ms and
// re-filters on a keystroke in under 30 ms; the pack list with 2,000 journal entries opens
// and ticks an entry in under 30 ms each.
#include "settings/Settings.h"
#include "store/Store.h"
#include "store/StoreFixture.h"
#include "ui/pages/HistoryView.h"
#include "ui/pages/PackListOrder.h"
#include "ui/pages/PackListView.h"
#include "ui/pages/SearchField.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

namespace {

// Oldest first, one shipment every half hour, with the last one bought now. For 20,000 entries the
// first lies 19,999 x 1,800 s back, about 416 days.
QList<Shipment> history(int count) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList carriers{QStringLiteral("DHL"), QStringLiteral("Deutsche Post"),
                               QStringLiteral("DPD"), QStringLiteral("Hermes")};
    QList<Shipment> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Shipment s;
        s.orderId = 500000 + i;
        s.number = QStringLiteral("#%1").arg(20000 + i);
        s.recipient = QStringLiteral("Kundin %1 Lindemann").arg(i);
        s.boughtAt = now.addSecs(-1800LL * (count - 1 - i));
        // Carrier and product number both repeat every four entries, so they always go together:
        // DHL with 1:10, Deutsche Post with 1:11.
        s.carrier = carriers[i % carriers.size()];
        s.productId = QStringLiteral("1:%1").arg(10 + i % 4);
        s.productName = i % 2 ? QStringLiteral("Warensendung") : QStringLiteral("Paket 2 kg");
        s.shippingId = QStringLiteral("00340434%1").arg(100000 + i);
        s.labelFile = QStringLiteral("%1-label.pdf").arg(s.orderId);
        s.code = QStringLiteral("MO-%1").arg(i % 40 + 1);
        s.shop = QStringLiteral("Kleine Werkstatt (Etsy)");
        s.items = QStringList{QStringLiteral("1× Lesezeichen aus Leder (Cognac)"),
                              QStringLiteral("2× Notizbuch A5")};
        list.append(s);
    }
    return list;
}

QList<JournalEntry> journal(int count) {
    const QDateTime now = QDateTime::currentDateTime();
    QList<JournalEntry> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        JournalEntry e;
        e.id = 1000 + i;
        // The integer division drops the fraction. With 2,000 entries, entry 0 falls ten days
        // back, 1 to 200 nine days back and 1801 to 1999 today. Entry 200 has seq 1 and shares its
        // day with seq 2 to 200 of entries 1 to 199, so no number occurs twice in a day.
        e.day = now.addDays(-(count - i) / 200).toString(QStringLiteral("yyyy-MM-dd"));
        e.seq = i % 200 + 1;
        e.code = QStringLiteral("MO-%1").arg(e.seq);
        e.recipient = QStringLiteral("Greta Probst %1").arg(i);
        e.place = QStringLiteral("Berlin");
        e.product = QStringLiteral("Großbrief");
        for (int n = 0; n < 1 + i % 2; ++n) {
            JournalItem item;
            item.qty = QString::number(1 + n);
            item.title = QStringLiteral("Lesezeichen aus Leder");
            item.attrs =
                QStringList{QStringLiteral("Farbe: Cognac"), QStringLiteral("Gravur: keine")};
            item.sku = QStringLiteral("LESEZ-%1").arg(i % 30);
            e.items.append(item);
        }
        if (i % 5 == 0) e.notes = {QStringLiteral("Bitte als Geschenk verpacken")};
        e.boughtAt = now.toUTC();
        list.append(e);
    }
    return list;
}

// The coalesced change reaches the page, and the window repaints.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Reads the clock when called, so it has to come straight after the work being timed.
double seconds(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Builds a new page each round over the same store, which must be filled beforehand. The time is
// taken before the page goes out of scope, so its destruction is not counted. settle() belongs
// inside the span, because show() leaves painting to the event loop.
template <class Page> void open(benchmark::State& state, TempStore& files) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        auto page = std::make_unique<Page>(*files.store);
        page->resize(1240, 720);
        page->show();
        settle();
        state.SetIterationTime(seconds(begin));
    }
}

void BM_HistoryOpen(benchmark::State& state) {
    TempStore files;
    files.make().setHistory(history(20000));
    open<HistoryView>(state, files);
}
BENCHMARK(BM_HistoryOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HistoryKeystroke(benchmark::State& state) {
    TempStore files;
    files.make().setHistory(history(20000));
    HistoryView page(*files.store);
    page.resize(1240, 720);
    page.show();
    settle();
    auto* const search = page.findChild<QLineEdit*>(QStringLiteral("searchEntry"));
    // "k" alone matches every entry: the first keystroke is the dearest.
    const QString typed = QStringLiteral("kundin 12");
    // Index of the next character to type. The nine characters go in one per round, so the rounds
    // measure ever longer search texts. Ignoring case, the full text occurs in 1,111 of the 20,000
    // recipients: 12, 120 to 129, 1200 to 1299 and 12000 to 12999.
    qsizetype at = 0;
    for (auto _ : state) {
        if (at == typed.size()) {
            state.PauseTiming();
            search->clear();
            // Lets the page finish showing the full list again; otherwise that work would still be
            // queued and count towards the next first keystroke.
            settle();
            at = 0;
            state.ResumeTiming();
        }
        const auto begin = std::chrono::steady_clock::now();
        search->insert(typed.mid(at++, 1));
        settle();
        state.SetIterationTime(seconds(begin));
    }
}
BENCHMARK(BM_HistoryKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PackListOpen(benchmark::State& state) {
    TempStore files;
    // Puts the entries straight into the store's journal. The page is created only afterwards, so
    // it finds them there when it opens.
    StoreTestAccess::journal(files.make()) = journal(2000);
    open<PackListView>(state, files);
}
BENCHMARK(BM_PackListOpen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PackListTick(benchmark::State& state) {
    TempStore files;
    StoreTestAccess::journal(files.make()) = journal(2000);
    PackListView page(*files.store);
    page.resize(1240, 720);
    page.show();
    settle();
    // The entry is picked once and its id kept, so every round ticks the same one. first() needs a
    // list that is not empty.
    const qint64 id = PackListOrder::printable(files.store->journal(), {}).first().id;
    bool packed = false;
    for (auto _ : state) {
        // Flipping the state makes each round a real change: the first ticks the entry, the second
        // unticks it, and the result averages both directions.
        packed = !packed;
        const auto begin = std::chrono::steady_clock::now();
        page.toggle(id, packed); // the journal file is written as well
        settle();
        state.SetIterationTime(seconds(begin));
    }
}
BENCHMARK(BM_PackListTick)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
