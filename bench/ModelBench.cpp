#include "BenchHistory.h"
#include "model/Models.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

// One page of 250 orders shaped like the service's own sample answer (its full field set,
// nested addresses, sellers and buyers), with three article lines each and distinct ids.
QByteArray orderPage() {
    QFile file(QStringLiteral(STAPELMAUS_SAMPLES_DIR "/order-get.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sample order-get.json missing\n");
        std::exit(1);
    }
    const JsonValue answer = Json::parse(file.readAll());
    JsonValue order = *answer.find(u"Data");
    // The invoice address and the customer record are not needed to make the page realistic
    // in size: about 4 KB per order, as in real answers.
    std::erase_if(*order.object(), [](const JsonValue::Member& m) {
        return m.first == u"Customer" || m.first == u"InvoiceAddress" || m.first == u"Buyer";
    });
    JsonValue::Array orders;
    for (int i = 0; i < 250; ++i) {
        JsonValue o = order;
        for (auto& [key, value] : *o.object()) {
            if (key == u"BillBeeOrderId") value = JsonValue(Q_INT64_C(100000186018330) + i);
            if (key == u"OrderNumber") value = JsonValue(QStringLiteral("#%1").arg(10000 + i));
            if (key == u"OrderItems") {
                JsonValue line = value.array()->front();
                for (auto& [k, v] : *line.object())
                    if (k == u"Product")
                        for (auto& [pk, pv] : *v.object())
                            if (pk == u"IsDigital") pv = JsonValue(false);
                JsonValue::Array lines;
                for (int l = 0; l < 3; ++l)
                    lines.push_back(line);
                value = JsonValue(std::move(lines));
            }
        }
        orders.push_back(std::move(o));
    }
    JsonValue page = JsonValue::Object();
    JsonValue paging = JsonValue::Object();
    paging.insert(QStringLiteral("Page"), 1);
    paging.insert(QStringLiteral("TotalPages"), 1);
    page.insert(QStringLiteral("Paging"), std::move(paging));
    page.insert(QStringLiteral("ErrorCode"), 0);
    page.insert(QStringLiteral("Data"), JsonValue(std::move(orders)));
    return page.toJson();
}

void decodeOrderPage(benchmark::State& state) {
    const QByteArray page = orderPage();
    for (auto _ : state) {
        const auto decoded = BillbeeJson::decode<Paged<BBOrder>>(page);
        QList<Order> orders;
        orders.reserve(decoded.data->size());
        for (const BBOrder& wire : *decoded.data)
            orders.append(Order(wire));
        benchmark::DoNotOptimize(orders.data());
        if (orders.size() != 250 || orders.front().items.size() != 3)
            state.SkipWithError("bad page");
    }
    state.counters["bytes"] = double(page.size());
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(decodeOrderPage)->Unit(benchmark::kMillisecond);

QList<Shipment> history() {
    static const char* names[] = {"Ida Brandt", "Jörg Überall", "Kleine Werkstatt",
                                  "Mia Köhler", "Paul Weiß",    "Zoë Şahin"};
    static const char* carriers[] = {"DHL", "Deutsche Post", "Hermes", "DPD", "GLS Group"};
    QList<Shipment> list;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1735689600);
    for (int i = 0; i < 20000; ++i) {
        Shipment s;
        s.orderId = 1000000 + i;
        s.number = QStringLiteral("#%1").arg(20000 + i);
        s.recipient = QString::fromUtf8(names[i % 6]);
        s.boughtAt = start.addSecs(qint64(i) * 1800);
        s.carrier = QString::fromUtf8(carriers[i % 5]);
        s.productName = QStringLiteral("Großbrief");
        s.shippingId = QStringLiteral("0034043416%1").arg(1000000000LL + i * 7919LL);
        s.shop = QStringLiteral("Pferdeladen (Shopify)");
        s.items = QStringList{QStringLiteral("2× Lesezeichen aus Leder (Cognac)"),
                              QStringLiteral("1× Bienenwachstuch")};
        list.append(s);
    }
    return list;
}

// The store keeps one search line per entry; a query is normalised once and matched
// against every line.
void searchHistory(benchmark::State& state) {
    QStringList lines;
    for (const Shipment& s : history())
        lines.append(s.searchLine());
    for (auto _ : state) {
        const QString query = Shipment::normalizedQuery(QStringLiteral(" Überall "));
        int hits = 0;
        for (const QString& line : lines)
            hits += Shipment::matches(line, query) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
        if (hits != 3334) state.SkipWithError("unexpected hits");
    }
}
BENCHMARK(searchHistory)->Unit(benchmark::kMillisecond);

// The same search building each entry's line afresh, for comparison.
void searchHistoryWithoutIndex(benchmark::State& state) {
    const QList<Shipment> list = history();
    for (auto _ : state) {
        int hits = 0;
        for (const Shipment& s : list)
            hits += s.matches(QStringLiteral("überall")) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(searchHistoryWithoutIndex)->Unit(benchmark::kMillisecond);

// Decoding the history file again and again on a warm heap, the list let go of outside the
// timing: what the decoder itself costs, for comparison. What the seller pays at start, the
// first decode in a fresh process, is measured by bench_history_start.
void decodeHistoryFile(benchmark::State& state) {
    const QByteArray text = Shipment::encodeList(benchHistory(int(state.range(0))));
    for (auto _ : state) {
        QList<Shipment> decoded = Shipment::decodeList(text);
        benchmark::DoNotOptimize(decoded.data());
        if (decoded.size() != state.range(0)) state.SkipWithError("bad history");
        // Start-up keeps what it read; letting go of it is no part of reading.
        state.PauseTiming();
        decoded = {};
        state.ResumeTiming();
    }
    state.counters["MB"] = double(text.size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(decodeHistoryFile)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
