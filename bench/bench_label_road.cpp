// The label road after the purchase answer, with a history of none, 20,000 and 100,000
// shipments: writing the PDF, the journal entry, the history's tail line (the history file
// itself is rewritten afterwards on a worker), the learned rule, the stamp with the pack code
// and the start of the print command. Goal: under 30 ms, the same for every history size.
//
// Measured from the log line that the purchase answer arrived to the log line of the failed
// print: the print command is pointed at a scheduler that is not there, so it ends as soon as
// it has started, and its start is inside the measured span.
#include "client/ClientLog.h"
#include "printing/Printing.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

struct LabelRoadTestAccess {
    static void setCreds(Store& s, Credentials c) { s.creds_ = std::move(c); }
    static QList<Order>& orders(Store& s) { return s.orders_; }
    static QList<ShippingProduct>& products(Store& s) { return s.products_; }
};

namespace {

Shipment pastShipment(int i) {
    Shipment s;
    s.orderId = 100000 + i;
    s.number = "#" + QString::number(50000 + i);
    s.recipient = QStringLiteral("Greta Probst");
    s.boughtAt = QDateTime::fromSecsSinceEpoch(1735689600 + qint64(i) * 900, Qt::UTC);
    s.carrier = QStringLiteral("DHL");
    s.productId = QStringLiteral("1:10");
    s.productName = QStringLiteral("Großbrief");
    s.shippingId = QString::number(340434161094042557LL + i);
    s.labelFile = QString::number(s.orderId) + u'-' + *s.shippingId + QStringLiteral(".pdf");
    s.weightGrams = 120;
    s.code = QStringLiteral("MO-3");
    s.shop = QStringLiteral("Kleine Werkstatt");
    s.items = QStringList{QStringLiteral("1× Notizbuch A6 (Ocker)")};
    return s;
}

Order parcel(qint64 id) {
    Order o;
    o.id = id;
    o.number = "#" + QString::number(id);
    o.shop = QStringLiteral("Kleine Werkstatt");
    o.address.firstName = QStringLiteral("Greta");
    o.address.lastName = QStringLiteral("Probst");
    o.address.street = QStringLiteral("Lindenweg");
    o.address.houseNumber = QStringLiteral("4");
    o.address.zip = QStringLiteral("80331");
    o.address.city = QStringLiteral("München");
    o.country = QStringLiteral("DE");
    OrderItem item;
    item.qty = 1;
    item.title = QStringLiteral("Notizbuch A6 | Punktraster | Ocker");
    item.sku = QStringLiteral("NB-A6");
    item.grams = 95;
    o.items = {item};
    o.ruleKey = Order::makeRuleKey(o.items);
    return o;
}

void LabelRoadAfterThePurchase(benchmark::State& state) {
    qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
    QTemporaryDir dir;
    QByteArray pdf;
    {
        const QString path = dir.filePath(QStringLiteral("label.pdf"));
        Printing::testPDF(std::nullopt, path);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        pdf = file.readAll();
    }
    auto clock = std::make_shared<Clock>(1000.0);
    fake::FakeBillbee fake([clock] { return clock->now(); });
    fake.answer(
        "POST", "/shipment/shipwithlabel",
        fake::Reply::json(
            QJsonDocument(QJsonObject{{"Data",
                                       QJsonObject{
                                           {"LabelDataPdf", QString::fromLatin1(pdf.toBase64())},
                                           {"ShippingId", "00340434"},
                                           {"Carrier", "DHL"},
                                       }}})
                .toJson(QJsonDocument::Compact)));

    Settings settings(dir.filePath(QStringLiteral("Stapelmaus.conf")));
    StoreSetup setup;
    setup.arguments = QStringList{QStringLiteral("stapelmaus")};
    setup.settings = &settings;
    setup.dataDir = dir.filePath(QStringLiteral("data"));
    setup.predecessorSettings = dir.filePath(QStringLiteral("Brunsel.conf"));
    setup.api = std::make_unique<Billbee>(fake.settings(), clock);
    Store store(std::move(setup));
    LabelRoadTestAccess::setCreds(
        store, {QStringLiteral("key"), QStringLiteral("user"), QStringLiteral("password")});
    settings.setText(QStringLiteral("printer"), QStringLiteral("bench-queue"));
    LabelRoadTestAccess::products(store) = {
        ShippingProduct(1, 10, QStringLiteral("Großbrief - 500g - 1,80€"), QStringLiteral("Post"))};
    QList<Shipment> history;
    for (int i = 0; i < state.range(0); ++i)
        history.append(pastShipment(i));
    store.setHistory(history);
    store.saveHistory();
    test_support::awaitTask(store.historySaved());

    QElapsedTimer timer;
    timer.start();
    qint64 answered = -1;
    qint64 ended = -1;
    setClientLogSink([&](const QString& line) {
        if (line.startsWith(QStringLiteral("Label gekauft: "))) answered = timer.nsecsElapsed();
        if (line.startsWith(QStringLiteral("Fehler bei "))) ended = timer.nsecsElapsed();
    });

    qint64 id = 1;
    for (auto _ : state) {
        const Order order = parcel(id++);
        LabelRoadTestAccess::orders(store) = {order};
        store.setSelection(order.id);
        store.setChosen({{order.id, QStringLiteral("1:10")}});
        answered = ended = -1;
        test_support::awaitTask(store.printCurrent());
        if (answered < 0 || ended < 0) {
            state.SkipWithError(qPrintable(QStringLiteral("unexpected road: ") + store.status()));
            break;
        }
        state.SetIterationTime(double(ended - answered) / 1e9);
        // Purchases are seconds apart: the rewrite of one ends before the next answer comes.
        test_support::awaitTask(store.historySaved());
    }
    setClientLogSink({});
    state.counters["history"] = double(store.history().size());
}

} // namespace

// With an empty history beside the full one, to tell the history file's part from the rest.
BENCHMARK(LabelRoadAfterThePurchase)
    ->Arg(0)
    ->Arg(20000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
