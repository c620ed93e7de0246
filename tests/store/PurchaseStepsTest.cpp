// The road of one purchase across a crash: the run ends after each step the purchase record
// writes (the data folder is taken as it stood at that moment, as a crash would leave it),
// with each record file refused in turn, and a new store starts on what was left.
#include "LabelRoadFixture.h"

#include <QDirIterator>
#include <atomic>
#include <iterator>
#include <tuple>

using namespace wf;
using Step = PurchaseRecord::Step;

// The records' writer, so that a test can refuse writes from a given step on.
struct PurchaseRecordsTestAccess {
    static PurchaseRecords::Writer& writer(PurchaseRecords& records) { return records.writer_; }
};

namespace {

const QString recordFile = PurchaseRecord::fileName();

QList<WireOrder> sameRecipient() {
    QList<WireOrder> orders;
    for (const qint64 id : {1, 2, 3}) {
        WireOrder order = wireOrder(id, QStringLiteral("2026-03-01T1%1:00:00").arg(id));
        order.productIds = {100 + id};
        orders.append(order);
    }
    // The third goes elsewhere: it is never part of the parcel.
    orders[2].lastName = QStringLiteral("Anders");
    orders[2].street = QStringLiteral("Nebenweg 3");
    return orders;
}

// Order 1's purchase a moment ago, answered with shipping id S-1.
PurchaseRecord answeredRecord(const QString& number) {
    PurchaseRecord record;
    record.orderId = 1;
    record.number = number;
    record.recipient = "Anna Berger";
    record.productId = "1:10";
    record.at = QDateTime::currentDateTimeUtc();
    record.answered = true;
    record.shippingId = "S-1";
    return record;
}

// The order as the service holds it now; a made label shows as its shipment with the carrier
// and the tracking link.
QJsonObject orderJson(const WireOrder& order, bool withLabel) {
    QJsonObject json = order.json();
    if (withLabel)
        json.insert("ShippingIds",
                    QJsonArray{QJsonObject{{"BillbeeId", 71},
                                           {"ShippingId", "S-1"},
                                           {"Shipper", "DHL"},
                                           {"TrackingUrl", "https://t.example/S-1"}}});
    return json;
}

// GET /orders/{id}.
fake::Reply orderNow(const WireOrder& order, bool withLabel) {
    return fake::Reply::json(
        QJsonDocument(QJsonObject{{"ErrorCode", 0}, {"Data", orderJson(order, withLabel)}})
            .toJson());
}

// GET /orders: the open ones, order 1 with the label when one was made.
fake::Reply openOrders(const QList<WireOrder>& orders, bool made) {
    QJsonArray data;
    for (const WireOrder& o : orders)
        data.append(orderJson(o, made && o.id == 1));
    return fake::Reply::json(
        QJsonDocument(QJsonObject{{"Paging", QJsonObject{{"Page", 1}, {"TotalPages", 1}}},
                                  {"ErrorCode", 0},
                                  {"Data", data}})
            .toJson(QJsonDocument::Compact));
}

void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (QFileInfo(path).isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

} // namespace

class PurchaseStepsTest : public LabelRoadTest {
protected:
    // The orders of each purchase request so far, as the parcels were when they were bought.
    QList<QList<qint64>> bought;

    QString snapshot() const { return dir.filePath("crash"); }

    // Presses Return on the parcel; notes the orders of the parcel when a purchase is sent.
    void press(Store& s, qint64 id) {
        const std::optional<Order> parcel = [&]() -> std::optional<Order> {
            for (const Order& p : s.shipments()) {
                if (p.id == id) return p;
            }
            return std::nullopt;
        }();
        if (!parcel) return;
        s.setSelection(id);
        s.setChosen({{id, QStringLiteral("1:10")}});
        const int before = purchases();
        printNow();
        if (purchases() > before) bought.append(QList<qint64>{id} + parcel->mergedIds);
    }

    int requestsFor(qint64 order) const {
        int n = 0;
        for (const QList<qint64>& parcel : bought)
            n += parcel.contains(order) ? 1 : 0;
        return n;
    }
};

namespace {
enum class Service { answers, answersWithoutId, madeButLost, madeNothing };
} // namespace

// The steps after which a run of the table ends; nullopt: it ends after the whole road.
const std::optional<Step> endSteps[] = {Step::noted,   Step::answered, Step::labelFile,
                                        Step::journal, Step::history,  Step::membersShipped,
                                        Step::printed, Step::gone,     std::nullopt};

// The table below in row sets by what the service did (each run by a test program of its own,
// tests/store/CMakeLists.txt) and by the step the run ends after, so that CTest's shards of a
// program share its rows.
class PurchaseStepsTableTest
    : public PurchaseStepsTest,
      public ::testing::WithParamInterface<std::tuple<std::vector<Service>, int>> {};
const auto everyEndStep = ::testing::Range(0, int(std::size(endSteps)));
INSTANTIATE_TEST_SUITE_P(
    Answers, PurchaseStepsTableTest,
    ::testing::Combine(::testing::Values(std::vector<Service>{Service::answers}), everyEndStep));
INSTANTIATE_TEST_SUITE_P(AnswersWithoutId, PurchaseStepsTableTest,
                         ::testing::Combine(::testing::Values(std::vector<Service>{
                                                Service::answersWithoutId}),
                                            everyEndStep));
INSTANTIATE_TEST_SUITE_P(NoAnswer, PurchaseStepsTableTest,
                         ::testing::Combine(::testing::Values(std::vector<Service>{
                                                Service::madeButLost, Service::madeNothing}),
                                            everyEndStep));

// For each step of the purchase of a combined parcel, the run ends right after the step is on
// disk, with each record file refused in turn; the next start finds the folder writable again
// and a service that made the label (its answer came, with or without a shipping id, or was
// lost) or did not. Across both runs no order is bought twice, every label the service made is in
// the history and the journal with all its orders, and an unprinted label waits for the seller's
// reprint.
TEST_P(PurchaseStepsTableTest, EveryStepOfAPurchaseSurvivesTheEndOfTheRun) {
    const std::vector<Service>& rowSet = std::get<0>(GetParam());
    const std::optional<Step> steps[] = {endSteps[std::get<1>(GetParam())]};
    const QString blocked[] = {QString(), recordFile, "journal.json", "brunsel.json"};
    // The table reaches a start that finds a label stored but not printed.
    int unprintedAtStart = 0;
    for (const Service service : {Service::answers, Service::answersWithoutId, Service::madeButLost,
                                  Service::madeNothing}) {
        if (std::find(rowSet.cbegin(), rowSet.cend(), service) == rowSet.cend()) continue;
        for (const std::optional<Step>& crashAt : steps) {
            // Without an answer the road ends after the note.
            const bool answered =
                service == Service::answers || service == Service::answersWithoutId;
            if (!answered && crashAt && *crashAt != Step::noted) continue;
            for (const QString& refused : blocked) {
                SCOPED_TRACE(QStringLiteral("service %1, end after step %2, refused: %3")
                                 .arg(int(service))
                                 .arg(crashAt ? int(*crashAt) : -1)
                                 .arg(refused.isEmpty() ? "nothing" : refused)
                                 .toStdString());
                store.reset();
                fake.reset();
                QDir(dataDir()).removeRecursively();
                QDir(snapshot()).removeRecursively();

                // The first run: 1 and 2 combined, their label bought and printed.
                bought.clear();
                Store& first = prepare(sameRecipient());
                if (!refused.isEmpty()) {
                    ASSERT_TRUE(QDir().mkpath(dataFile(refused)));
                    if (refused == "brunsel.json") {
                        ASSERT_TRUE(QDir().mkpath(dataFile(first.historyTailFileName())));
                    }
                }
                bool ended = false;
                QObject::connect(
                    &first.purchaseRecords(), &PurchaseRecords::stepWritten, &first,
                    [&](qint64, Step step) {
                        if (ended || !crashAt || step != *crashAt) return;
                        ended = true;
                        copyFolder(dataDir(), snapshot());
                    },
                    Qt::DirectConnection);
                fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
                combineAndBuy(first, "S-1");
                if (service == Service::answersWithoutId)
                    fake.answer("POST", road::purchasePath,
                                fake::Reply::json(road::pdfOnlyAnswer()));
                if (!answered)
                    fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
                press(first, 1);
                ASSERT_EQ(first.orders().size(), 3);
                run(first.historySaved());
                const bool made = purchases() == 1 && service != Service::madeNothing;
                const bool membersShipped = count("PUT", "/orders/2/orderstate") > 0;
                if (!ended) copyFolder(dataDir(), snapshot());
                store.reset();

                // What the run left, with the folder writable again. The first run's purchase
                // is not counted among the second's.
                bought.clear();
                QDir(dataDir()).removeRecursively();
                ASSERT_TRUE(QDir().rename(snapshot(), dataDir()));
                for (const QString& name : {refused, QStringLiteral("brunsel-nachtrag.jsonl")}) {
                    if (!name.isEmpty() && QFileInfo(dataFile(name)).isDir())
                        QDir(dataFile(name)).removeRecursively();
                }

                // The second run, against the service as the first left it: a made label is
                // order 1's shipment; a member set shipped is no longer open.
                fake.reset();
                QList<WireOrder> open = sameRecipient();
                if (membersShipped) open.removeIf([](const WireOrder& o) { return o.id == 2; });
                serve({});
                fake.answer("GET", "/orders", openOrders(open, made));
                fake.answer("GET", "/orders/1", orderNow(sameRecipient()[0], made));
                fake.answer("GET", "/orders/2", orderNow(sameRecipient()[1], false));
                fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
                buy("S-2");
                Store& s = makeSignedIn();
                settings->setText(QStringLiteral("printer"), queueName);
                s.start();
                ASSERT_TRUE(waitForLoads(1));
                // The start alone buys nothing.
                EXPECT_EQ(purchases(), 0);

                const PurchaseRecord* left = s.purchaseRecords().of(1);
                // Whatever step the run ended after and whichever write failed, the record
                // names its parcel as the first run did.
                if (left) {
                    EXPECT_EQ(left->orderName(), "#1 + #2");
                }
                if (made && left && left->labelFile && !left->printed) {
                    ++unprintedAtStart;
                    // Told, and the parcel waits under "Braucht deine Hilfe" for a reprint.
                    // The first run went on to print: the notice names the printer's job.
                    EXPECT_TRUE(std::any_of(s.notices().cbegin(), s.notices().cend(),
                                            [](const QString& notice) {
                                                return notice.startsWith(
                                                    "#1 + #2: Label wurde an den Drucker "
                                                    "geschickt (Auftrag ");
                                            }))
                        << qPrintable(s.notices().join('\n'));
                    EXPECT_TRUE(ids(s.needsHelp()).contains(1));
                    EXPECT_TRUE(s.labelTrouble(1));
                    // Its shipment in the service is the label's own: it blocks nothing.
                    EXPECT_TRUE(s.blockReasons(s.orders()[0]).isEmpty());
                } else if (made) {
                    // Printed here, or to be printed in the service: done either way.
                    EXPECT_TRUE(s.printed().contains(1));
                }

                // The seller presses Return on every order still open of the two, and once
                // more where Return asks before the label's second paper.
                for (const qint64 id : {qint64(1), qint64(2)})
                    press(s, id);
                if (s.awaitsReprint(1)) press(s, 1);
                run(s.historySaved());
                reloadAndWait();
                run(s.historySaved());

                // No order is bought twice where the service made a label, and the seller's
                // Return on the unprinted label printed it.
                for (const qint64 id : {qint64(1), qint64(2)})
                    EXPECT_LE((made ? 1 : 0) + requestsFor(id), 1) << "order " << id;
                if (const PurchaseRecord* still = s.purchaseRecords().of(1)) {
                    EXPECT_TRUE(!still->labelFile || still->printed);
                }

                // Every made label is in the history and the journal on disk, with all its
                // orders and their articles.
                const QByteArray historyFile = readFile("brunsel.json");
                const QByteArray journalFile = readFile("journal.json");
                const QList<Shipment> history =
                    historyFile.isEmpty() ? QList<Shipment>{} : Shipment::decodeList(historyFile);
                const QList<JournalEntry> journal = journalFile.isEmpty()
                                                        ? QList<JournalEntry>{}
                                                        : JournalEntry::decodeList(journalFile);
                if (made) {
                    // An answer without a shipping id leaves the entry without one, unless the
                    // service was asked and showed the shipment.
                    const auto entry =
                        std::find_if(history.cbegin(), history.cend(), [](const Shipment& e) {
                            return e.orderId == 1 &&
                                   (!e.shippingId || e.shippingId == QStringLiteral("S-1"));
                        });
                    ASSERT_NE(entry, history.cend());
                    EXPECT_EQ(entry->orderId, 1);
                    EXPECT_EQ(entry->number, "#1 + #2");
                    if (service != Service::answersWithoutId) {
                        EXPECT_EQ(entry->carrier, "DHL");
                    }
                    ASSERT_TRUE(entry->items);
                    EXPECT_EQ(entry->items->size(), 2);
                    const auto packed =
                        std::find_if(journal.cbegin(), journal.cend(),
                                     [](const JournalEntry& e) { return e.id == 1; });
                    ASSERT_NE(packed, journal.cend());
                    EXPECT_EQ(packed->mergedIds, QList<qint64>{2});
                    EXPECT_EQ(packed->items.size(), 2);
                    // The member is set shipped, in one run or the other.
                    EXPECT_TRUE(membersShipped || count("PUT", "/orders/2/orderstate") > 0);
                }
                // A label bought in the second run is recorded as well.
                for (const Shipment& entry : history)
                    EXPECT_TRUE(entry.shippingId == "S-1" || entry.shippingId == "S-2" ||
                                (service == Service::answersWithoutId && !entry.shippingId));
                EXPECT_EQ(history.size(), (made ? 1 : 0) + purchases());
                EXPECT_EQ(s.unsavedNote(), "");
            }
        }
    }
    // A label is stored only from an answer; a run ended right after its file is on disk
    // leaves it unprinted.
    if (std::find(rowSet.cbegin(), rowSet.cend(), Service::answers) != rowSet.cend() &&
        steps[0] == Step::labelFile) {
        EXPECT_GT(unprintedAtStart, 0);
    }
}

// An unclear purchase of order 1, then 1 joins order 2's parcel: the parcel's Return asks the
// service about 1 first. A label found is recorded and nothing is bought; none found, the
// parcel is bought once.
TEST_F(PurchaseStepsTest, AParcelCombinedAfterAnUnclearPurchaseAsksAboutItsMember) {
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "the service made the label" : "the service made nothing");
        store.reset();
        fake.reset();
        bought.clear();
        QDir(dataDir()).removeRecursively();
        Store& s = prepare(sameRecipient());
        fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
        press(s, 1);
        ASSERT_TRUE(s.purchaseRecords().of(1));
        EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{1});

        const Order two = s.orders()[1];
        s.combine(two);
        s.setSelection(2);
        ASSERT_EQ(s.current()->mergedIds, QList<qint64>{1});
        // The parcel holds the member's trouble.
        EXPECT_TRUE(s.labelTrouble(2));
        fake.answer("GET", "/orders/1", orderNow(sameRecipient()[0], made));
        fake.answer("GET", "/orders/2", orderNow(sameRecipient()[1], false));
        buy("S-2");
        press(s, 2);

        EXPECT_EQ(count("GET", "/orders/1"), 1);
        if (made) {
            EXPECT_EQ(purchases(), 1);
            ASSERT_EQ(s.history().size(), 1);
            EXPECT_EQ(s.history()[0].shippingId, "S-1");
            EXPECT_EQ(s.history()[0].carrier, "DHL");
            EXPECT_EQ(s.history()[0].trackingUrl, "https://t.example/S-1");
            ASSERT_EQ(s.printInBillbee().size(), 1);
            EXPECT_TRUE(s.status().contains("In Billbee existiert schon ein Label (Sendung S-1)"))
                << qPrintable(s.status());
        } else {
            EXPECT_EQ(purchases(), 2);
            EXPECT_EQ(bought.last(), (QList<qint64>{2, 1}));
            EXPECT_FALSE(s.purchaseRecords().of(1));
            ASSERT_EQ(s.journal().size(), 1);
            EXPECT_EQ(s.journal()[0].mergedIds, QList<qint64>{1});
        }
    }
}

// A combined parcel "#1 + #2" whose purchase is unclear; the service bought it and set #1
// shipped. After a restart #2 stands alone: the load asks about #1, records the label with
// both orders and their articles, and #2 is done; Return on it buys nothing.
TEST_F(PurchaseStepsTest, AMemberLeftAloneAfterAnUnclearPurchaseIsNeverBoughtAgain) {
    Store& first = prepare(sameRecipient());
    combineAndBuy(first, "S-1");
    fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
    press(first, 1);
    ASSERT_EQ(purchases(), 1);
    store.reset();

    fake.reset();
    serve({sameRecipient()[1], sameRecipient()[2]});
    fake.answer("GET", "/orders/1", orderNow(sameRecipient()[0], true));
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    buy("S-2");
    Store& s = makeSignedIn();
    settings->setText(QStringLiteral("printer"), queueName);
    s.start();
    ASSERT_TRUE(waitForLoads(1));

    EXPECT_EQ(count("GET", "/orders/1"), 1);
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.journal()[0].number, "#1 + #2");
    EXPECT_EQ(s.journal()[0].mergedIds, QList<qint64>{2});
    EXPECT_EQ(s.journal()[0].items.size(), 2);
    ASSERT_EQ(s.history().size(), 1);
    EXPECT_EQ(s.history()[0].carrier, "DHL");
    EXPECT_TRUE(s.printed().contains(2));
    EXPECT_TRUE(s.ready().isEmpty() || !ids(s.ready()).contains(2));
    // The member goes on as the purchase asked: set shipped.
    EXPECT_EQ(count("PUT", "/orders/2/orderstate"), 1);

    press(s, 2);
    EXPECT_EQ(purchases(), 0);
}

// An order left unclear whose loaded copy has a shipment from before is not blocked by it:
// Return asks the service; a new shipment is recorded and the parcel is done, none lets the
// purchase go ahead.
TEST_F(PurchaseStepsTest, ReturnOnAnOpenOrderWithAnUnclearPurchaseAsksTheService) {
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "a new shipment" : "no new shipment");
        store.reset();
        fake.reset();
        bought.clear();
        QDir(dataDir()).removeRecursively();
        QList<WireOrder> orders = sameRecipient();
        orders[0].shipments = {{70, QStringLiteral("ALT-1")}};
        Store& first = prepare(orders);
        first.setOverrides({1});
        fake.answer("POST", road::purchasePath, fake::Reply::droppedConnection());
        press(first, 1);
        ASSERT_EQ(purchases(), 1);

        Store& s = makeSignedIn();
        settings->setText(QStringLiteral("printer"), queueName);
        reloadAndWait();
        ASSERT_TRUE(s.blockReasons(s.orders()[0]).isEmpty());
        WireOrder now = orders[0];
        if (made) now.shipments.append({71, QStringLiteral("S-1")});
        fake.answer(
            "GET", "/orders/1",
            fake::Reply::json(
                QJsonDocument(QJsonObject{{"ErrorCode", 0}, {"Data", now.json()}}).toJson()));
        buy("S-2");
        press(s, 1);

        EXPECT_EQ(count("GET", "/orders/1"), 1);
        EXPECT_EQ(purchases(), made ? 1 : 2);
        EXPECT_TRUE(s.printed().contains(1));
        ASSERT_EQ(s.history().size(), 1);
        EXPECT_EQ(s.history()[0].shippingId, made ? "S-1" : "S-2");
        EXPECT_EQ(s.journal().size(), 1);
        EXPECT_EQ(s.printInBillbee().size(), made ? 1 : 0);
    }
}

// A run that ended between writing the label's file and noting it: the next start takes the
// file as the label and offers its reprint; it never says to print the label in the service.
TEST_F(PurchaseStepsTest, ALabelFileWrittenJustBeforeTheEndIsReprintedHere) {
    PurchaseRecord record = answeredRecord("#1");
    record.carrier = "DHL";
    writeFile(recordFile, PurchaseRecord::encodeList({record}));
    writeFile("labels/1-S1.pdf", road::labelPdf());
    serve(sameRecipient());
    Store& s = makeSignedIn();
    settings->setText(QStringLiteral("printer"), queueName);
    s.start();
    ASSERT_TRUE(waitForLoads(1));

    EXPECT_TRUE(s.printInBillbee().isEmpty());
    ASSERT_TRUE(s.labelTrouble(1));
    EXPECT_FALSE(s.labelTrouble(1)->contains("bitte dort drucken"))
        << qPrintable(*s.labelTrouble(1));
    EXPECT_TRUE(ids(s.needsHelp()).contains(1));
    ASSERT_NE(s.purchaseRecords().of(1), nullptr);
    EXPECT_TRUE(s.notices().contains(s.purchaseRecords().of(1)->unprintedText()));
    ASSERT_EQ(s.history().size(), 1);
    EXPECT_EQ(s.history()[0].labelFile, "1-S1.pdf");

    const int jobs = lastJob();
    press(s, 1);
    EXPECT_EQ(purchases(), 0);
    EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
    EXPECT_GT(lastJob(), jobs);
    EXPECT_EQ(s.purchaseRecords().of(1), nullptr);
}

// A combined parcel's label was given up for its order's cancel and the run ended before the
// cancel's answer came: the next start never sets the other order shipped, tells the seller
// once to look in Billbee, and the record goes.
TEST_F(PurchaseStepsTest, ALabelGivenUpForAnUnansweredCancelShipsNoMember) {
    PurchaseRecord record = answeredRecord("#1 + #2");
    record.members = {{2, "#2", {}}};
    record.labelFile = "1-S1.pdf";
    record.toShip = {2};
    record.cancelled = true;
    writeFile(recordFile, PurchaseRecord::encodeList({record}));
    writeFile("labels/1-S1.pdf", road::labelPdf());
    serve(sameRecipient());
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    Store& s = makeSignedIn();
    settings->setText(QStringLiteral("printer"), queueName);
    s.start();
    ASSERT_TRUE(waitForLoads(1));
    run(s.historySaved());
    reloadAndWait();

    EXPECT_EQ(count("PUT", "/orders/2/orderstate"), 0);
    const QString notice = "#1 + #2: Stornieren nicht bestätigt – das Label ist gekauft und wird "
                           "hier nicht gedruckt. Bitte in Billbee prüfen, ob die Bestellung "
                           "storniert ist, und das Label dort stornieren.";
    EXPECT_EQ(s.notices().count(notice), 1) << qPrintable(s.notices().join('\n'));
    EXPECT_FALSE(s.awaitsReprint(1));
    EXPECT_TRUE(spinUntil([&] { return s.purchaseRecords().of(1) == nullptr; }));
    EXPECT_EQ(purchases(), 0);
}

// Two purchases while the journal, the history and its tail cannot be written: both print,
// each label with its code. The run ends right after the second print (the data folder as it
// stood then), the files are writable again, and the next start writes each parcel with the
// code on its paper, whichever order the parcels were bought in: single orders bought in the
// other order than their ids, and a single order before a combined parcel of lower id.
TEST_F(PurchaseStepsTest, PackCodesOnPaperSurviveAFailedSaveAndAnEnd) {
    const struct {
        const char* name;
        // The parcels in the order they are bought; the first id is the parcel's.
        QList<QList<qint64>> parcels;
    } cases[] = {
        {"two single orders", {{3}, {2}}},
        {"a single order, then a combined parcel", {{3}, {1, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        fake.reset();
        bought.clear();
        QDir(dataDir()).removeRecursively();
        QDir(snapshot()).removeRecursively();

        Store& first = prepare(sameRecipient());
        fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
        const QString blocked[] = {QStringLiteral("journal.json"), QStringLiteral("brunsel.json"),
                                   first.historyTailFileName()};
        for (const QString& name : blocked)
            ASSERT_TRUE(QDir().mkpath(dataFile(name)));
        const qint64 last = c.parcels.last().first();
        bool ended = false;
        QObject::connect(
            &first.purchaseRecords(), &PurchaseRecords::stepWritten, &first,
            [&](qint64 owner, Step step) {
                if (ended || owner != last || step != Step::printed) return;
                ended = true;
                copyFolder(dataDir(), snapshot());
            },
            Qt::DirectConnection);
        // The code on each parcel's paper, by the parcel's id.
        QHash<qint64, QString> onPaper;
        for (const QList<qint64>& parcel : c.parcels) {
            const qint64 id = parcel.first();
            if (parcel.size() > 1) {
                const auto owner = std::find_if(first.orders().cbegin(), first.orders().cend(),
                                                [id](const Order& o) { return o.id == id; });
                ASSERT_NE(owner, first.orders().cend());
                first.combine(*owner);
            }
            buy(QStringLiteral("S-%1").arg(id));
            press(first, id);
            EXPECT_TRUE(first.status().contains("Nicht gespeichert")) << qPrintable(first.status());
            ASSERT_FALSE(first.lastCode().isEmpty());
            // The paper carries the code the window shows.
            EXPECT_TRUE(road::pdfText(labelPath("_druck.pdf")).contains(first.lastCode()));
            onPaper.insert(id, first.lastCode());
        }
        ASSERT_EQ(purchases(), 2);
        ASSERT_TRUE(ended);
        ASSERT_NE(onPaper.value(c.parcels[0].first()), onPaper.value(last));
        store.reset();

        QDir(dataDir()).removeRecursively();
        ASSERT_TRUE(QDir().rename(snapshot(), dataDir()));
        for (const QString& name : blocked)
            QDir(dataFile(name)).removeRecursively();
        fake.reset();
        serve({sameRecipient()[0]});
        fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
        Store& s = makeSignedIn();
        s.start();
        ASSERT_TRUE(waitForLoads(1));
        run(s.historySaved());

        const QList<JournalEntry> journal = JournalEntry::decodeList(readFile("journal.json"));
        const QList<Shipment> history = Shipment::decodeList(readFile("brunsel.json"));
        ASSERT_EQ(journal.size(), 2);
        ASSERT_EQ(history.size(), 2);
        for (const QList<qint64>& parcel : c.parcels) {
            const qint64 id = parcel.first();
            const auto packed = std::find_if(journal.cbegin(), journal.cend(),
                                             [id](const JournalEntry& e) { return e.id == id; });
            ASSERT_NE(packed, journal.cend()) << id;
            EXPECT_EQ(packed->code, onPaper.value(id)) << id;
            EXPECT_EQ(packed->mergedIds.value_or(QList<qint64>{}), parcel.mid(1)) << id;
            const auto entry = std::find_if(history.cbegin(), history.cend(),
                                            [id](const Shipment& e) { return e.orderId == id; });
            ASSERT_NE(entry, history.cend()) << id;
            EXPECT_EQ(entry->code, onPaper.value(id)) << id;
        }
        EXPECT_EQ(purchases(), 0);
    }
}

// A combined parcel of three orders bought with "versendet setzen" on; the run ends once its
// history line is on disk, before the print and before its other orders are set shipped.
// The service set the owner shipped: only the two others are open at the next start. The
// parcel waits whole under "Braucht deine Hilfe", neither member stands alone or ready, and
// Return prints the stored label once and buys nothing.
TEST_F(PurchaseStepsTest, AParcelEndedBeforeItsPrintWaitsWholeForOneReprint) {
    QList<WireOrder> three = sameRecipient();
    three[2].lastName = three[0].lastName;
    three[2].street = three[0].street;
    Store& first = prepare(three);
    bool ended = false;
    QObject::connect(
        &first.purchaseRecords(), &PurchaseRecords::stepWritten, &first,
        [&](qint64, Step step) {
            if (ended || step != Step::history) return;
            ended = true;
            copyFolder(dataDir(), snapshot());
        },
        Qt::DirectConnection);
    combineAndBuy(first, "S-1");
    ASSERT_EQ(first.current()->mergedIds, (QList<qint64>{2, 3}));
    // The run ends before the print: nothing reaches the print service.
    settings->setText(QStringLiteral("printer"), QStringLiteral("gibt-es-nicht"));
    press(first, 1);
    ASSERT_TRUE(ended);
    ASSERT_EQ(purchases(), 1);
    store.reset();

    QDir(dataDir()).removeRecursively();
    ASSERT_TRUE(QDir().rename(snapshot(), dataDir()));
    fake.reset();
    serve({three[1], three[2]});
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json("{}", 500));
    fake.answer("PUT", "/orders/3/orderstate", fake::Reply::json("{}", 500));
    Store& s = makeSignedIn();
    settings->setText(QStringLiteral("printer"), queueName);
    s.start();
    ASSERT_TRUE(waitForLoads(1));

    const PurchaseRecord* record = s.purchaseRecords().of(1);
    ASSERT_TRUE(record);
    const QString notice = record->unprintedText();
    EXPECT_TRUE(s.notices().contains(notice)) << qPrintable(s.notices().join('\n'));
    ASSERT_EQ(ids(s.needsHelp()), QList<qint64>{1});
    EXPECT_EQ(s.needsHelp()[0].mergedIds, (QList<qint64>{2, 3}));
    EXPECT_EQ(s.needsHelp()[0].number, "#1 + #2 + #3");
    EXPECT_EQ(ids(s.ready()), QList<qint64>{});
    EXPECT_EQ(ids(s.shipments()), QList<qint64>{1});
    EXPECT_TRUE(s.awaitsReprint(1));

    const int jobsBefore = lastJob();
    s.setSelection(1);
    printNow();
    EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
    EXPECT_EQ(purchases(), 0);
    const int job = lastJob();
    EXPECT_GT(job, jobsBefore);
    EXPECT_EQ(jobName(job), "_druck.pdf");
    // The notice that sent the seller here is done with; the journal holds the code printed.
    EXPECT_FALSE(s.notices().contains(notice));
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.lastCode(), s.journal()[0].code);

    // Neither member waits to be bought or printed on its own.
    reloadAndWait();
    EXPECT_EQ(ids(s.ready()), QList<qint64>{});
    EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{});
    for (const Order& parcel : s.shipments())
        EXPECT_TRUE(s.printed().contains(parcel.id)) << parcel.id;
    EXPECT_EQ(lastJob(), job);
    EXPECT_EQ(purchases(), 0);
}

// The record could not be written after its note: the label was stored, recorded in the
// history and printed, but the record on disk still says nothing came back. The next start
// takes the stored file as the label (nothing to print in Billbee), buys nothing and keeps
// one history entry.
TEST_F(PurchaseStepsTest, ALabelStoredUnderARecordLeftAtItsNoteIsTakenAsItsLabel) {
    Store& first = prepare(sameRecipient());
    QByteArray noted;
    QObject::connect(
        &first.purchaseRecords(), &PurchaseRecords::stepWritten, &first,
        [&](qint64, Step step) {
            // On the disk's thread, right after the write: read as it lies.
            if (step != Step::noted) return;
            QFile file(dataFile(recordFile));
            if (file.open(QIODevice::ReadOnly)) noted = file.readAll();
        },
        Qt::DirectConnection);
    buy("S-1");
    press(first, 1);
    run(first.historySaved());
    ASSERT_EQ(purchases(), 1);
    ASSERT_FALSE(noted.isEmpty());
    store.reset();
    writeFile(recordFile, noted);

    fake.reset();
    serve(sameRecipient());
    fake.answer("GET", "/orders", openOrders(sameRecipient(), true));
    Store& s = makeSignedIn();
    s.start();
    ASSERT_TRUE(waitForLoads(1));
    run(s.historySaved());

    EXPECT_TRUE(s.printInBillbee().isEmpty());
    const PurchaseRecord* record = s.purchaseRecords().of(1);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->labelFile, QStringLiteral("1-S1.pdf"));
    EXPECT_TRUE(s.awaitsReprint(1));
    EXPECT_EQ(s.history().size(), 1);
    EXPECT_EQ(purchases(), 0);
}

// A parcel ended before its print whose orders have all left the open orders stands in from its
// record; once its label is reprinted (by Return, or from the history) it leaves the queue, and
// the selection goes on to the next parcel so that Left and Right move again.
TEST_F(PurchaseStepsTest, AReprintedStandInHandsTheSelectionOn) {
    for (const bool fromHistory : {false, true}) {
        SCOPED_TRACE(fromHistory ? "reprinted from the history" : "reprinted by Return");
        // A label of its own each round: the print service still holds the last round's job, whose
        // title would be this one's when both are bought within the same second.
        store.reset();
        fake.reset();
        QDir(dataDir()).removeRecursively();
        QDir(snapshot()).removeRecursively();
        QList<WireOrder> orders = sameRecipient();
        WireOrder fourth = wireOrder(4, QStringLiteral("2026-03-01T15:00:00"));
        fourth.lastName = QStringLiteral("Vierte");
        fourth.street = QStringLiteral("Hinterhof 4");
        orders.append(fourth);
        Store& first = prepare(orders);
        bool ended = false;
        QObject::connect(
            &first.purchaseRecords(), &PurchaseRecords::stepWritten, &first,
            [&](qint64, Step step) {
                if (ended || step != Step::history) return;
                ended = true;
                copyFolder(dataDir(), snapshot());
            },
            Qt::DirectConnection);
        combineAndBuy(first, fromHistory ? "S-2" : "S-1");
        ASSERT_EQ(first.current()->mergedIds, QList<qint64>{2});
        settings->setText(QStringLiteral("printer"), QStringLiteral("gibt-es-nicht"));
        press(first, 1);
        ASSERT_TRUE(ended);
        store.reset();

        QDir(dataDir()).removeRecursively();
        ASSERT_TRUE(QDir().rename(snapshot(), dataDir()));
        fake.reset();
        serve({orders[2], orders[3]});
        fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json("{}"));
        Store& s = makeSignedIn();
        settings->setText(QStringLiteral("printer"), queueName);
        s.start();
        ASSERT_TRUE(waitForLoads(1));
        run(s.historySaved());
        ASSERT_EQ(ids(s.needsHelp()), QList<qint64>{1});
        ASSERT_EQ(ids(s.ready()), (QList<qint64>{3, 4}));

        // Its label is paid: not marked shipped here without the paper (cancelling it is the
        // seller's to answer, in the window).
        const Order standIn = s.needsHelp()[0];
        EXPECT_TRUE(s.holdsBoughtLabel(standIn));
        const std::optional<QString> refused = run(s.setState(standIn, 4));
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->startsWith("Das Label dieses Pakets ist schon gekauft"))
            << qPrintable(*refused);
        EXPECT_EQ(*s.stateRefused(standIn, 4), *refused);
        EXPECT_EQ(count("PUT", "/orders/1/orderstate"), 0);
        EXPECT_FALSE(s.stateRefused(s.ready()[0], 8));
        EXPECT_TRUE(s.awaitsReprint(1));

        s.setSelection(1);
        if (fromHistory) {
            ASSERT_EQ(s.history().size(), 1);
            run(s.reprint(s.history()[0]));
            spinFor(50);
        } else {
            printNow();
        }
        EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
        EXPECT_EQ(ids(s.needsHelp()), QList<qint64>{});
        EXPECT_FALSE(s.holdsBoughtLabel(standIn));
        EXPECT_EQ(s.selection(), std::optional<qint64>(3));
        // Left and Right move from there.
        s.move(1);
        EXPECT_EQ(s.selection(), std::optional<qint64>(4));
        s.move(-1);
        EXPECT_EQ(s.selection(), std::optional<qint64>(3));
        EXPECT_EQ(purchases(), 0);
    }
}

// The record cannot be written once the label is stored: the paper would carry a code that only
// memory knows. The label stays unprinted and the window says why; Return prints it once the
// record can be written, and after an end the next start reprints it with the code its entries
// hold. Nothing is bought again.
TEST_F(PurchaseStepsTest, ALabelWaitsForItsRecordBeforeThePaper) {
    for (const bool endsThere : {false, true}) {
        SCOPED_TRACE(endsThere ? "the run ends" : "the folder is writable again");
        // A label of its own each round: the print service still holds the last round's job, whose
        // title would be this one's when both are bought within the same second.
        store.reset();
        fake.reset();
        QDir(dataDir()).removeRecursively();

        Store& first = prepare(sameRecipient());
        fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
        // Right after the answer is on disk, every later write of the records fails.
        std::atomic<bool> blocked = false;
        PurchaseRecords::Writer& writer = PurchaseRecordsTestAccess::writer(
            const_cast<PurchaseRecords&>(first.purchaseRecords()));
        writer = [real = writer, &blocked](const QByteArray& bytes) {
            return !blocked && real(bytes);
        };
        QObject::connect(
            &first.purchaseRecords(), &PurchaseRecords::stepWritten, &first,
            [&](qint64, Step step) {
                if (step == Step::answered) blocked = true;
            },
            Qt::DirectConnection);
        combineAndBuy(first, endsThere ? "S-2" : "S-1");
        const int jobsBefore = lastJob();
        press(first, 1);
        run(first.historySaved());
        ASSERT_TRUE(blocked);
        ASSERT_EQ(purchases(), 1);
        EXPECT_TRUE(first.status().startsWith(
            "#1 + #2: Label ist gekauft und gespeichert, aber nicht gedruckt: der Kauf "
            "konnte nicht gesichert werden"))
            << qPrintable(first.status());
        EXPECT_TRUE(first.statusIsError());
        EXPECT_EQ(lastJob(), jobsBefore);
        EXPECT_TRUE(QFile::exists(labelPath(endsThere ? "1-S2.pdf" : "1-S1.pdf")));
        EXPECT_TRUE(first.awaitsReprint(1));
        // Return again while the record still cannot be written prints nothing either.
        press(first, 1);
        EXPECT_EQ(lastJob(), jobsBefore);
        EXPECT_TRUE(first.status().contains("nicht gesichert")) << qPrintable(first.status());

        Store* s = &first;
        blocked = false;
        if (endsThere) {
            // The list on disk is the answered one.
            store.reset();
            fake.reset();
            serve({});
            fake.answer("GET", "/orders", openOrders(sameRecipient(), true));
            fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
            s = &makeSignedIn();
            settings->setText(QStringLiteral("printer"), queueName);
            s->start();
            ASSERT_TRUE(waitForLoads(1));
            run(s->historySaved());
            EXPECT_TRUE(s->awaitsReprint(1));
        }
        press(*s, 1);
        run(s->historySaved());
        EXPECT_EQ(s->status(), "Anna Berger: Nachdruck (kein neues Porto)");
        const int job = lastJob();
        EXPECT_GT(job, jobsBefore);
        const QList<JournalEntry> journal = JournalEntry::decodeList(readFile("journal.json"));
        const QList<Shipment> history = Shipment::decodeList(readFile("brunsel.json"));
        ASSERT_EQ(journal.size(), 1);
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history[0].code, journal[0].code);
        EXPECT_TRUE(road::pdfText(labelPath("_druck.pdf")).contains(journal[0].code));
        EXPECT_EQ(purchases(), endsThere ? 0 : 1);
    }
}

// The run ends right after the label went to the printer, before its print step is on disk: the
// print service holds the job. The start names the job, and Return asks before a second paper;
// Return again prints it with the same code, and nothing is bought.
TEST_F(PurchaseStepsTest, ALabelThePrinterTookIsNotPrintedAgainUnasked) {
    Store& first = prepare(sameRecipient());
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    bool ended = false;
    QObject::connect(
        &first.purchaseRecords(), &PurchaseRecords::stepWritten, &first,
        [&](qint64, Step step) {
            if (ended || step != Step::history) return;
            ended = true;
            copyFolder(dataDir(), snapshot());
        },
        Qt::DirectConnection);
    combineAndBuy(first, "S-1");
    press(first, 1);
    ASSERT_TRUE(ended);
    ASSERT_EQ(purchases(), 1);
    const QString code = first.lastCode();
    ASSERT_FALSE(code.isEmpty());
    const int job = lastJob();
    ASSERT_GT(job, 0);
    store.reset();

    QDir(dataDir()).removeRecursively();
    ASSERT_TRUE(QDir().rename(snapshot(), dataDir()));
    fake.reset();
    serve({});
    fake.answer("GET", "/orders", openOrders(sameRecipient(), true));
    fake.answer("PUT", "/orders/2/orderstate", fake::Reply::json(R"({"ErrorCode":0})"));
    Store& s = makeSignedIn();
    settings->setText(QStringLiteral("printer"), queueName);
    s.start();
    ASSERT_TRUE(waitForLoads(1));
    ASSERT_TRUE(s.awaitsReprint(1));
    const QString sent =
        QStringLiteral("#1 + #2: Label wurde an den Drucker geschickt (Auftrag %1)").arg(job);
    EXPECT_TRUE(std::any_of(s.notices().cbegin(), s.notices().cend(), [&](const QString& notice) {
        return notice.startsWith(sent);
    })) << qPrintable(s.notices().join('\n'));

    press(s, 1);
    EXPECT_EQ(lastJob(), job);
    EXPECT_TRUE(s.statusIsError());
    EXPECT_TRUE(s.status().contains(
        QStringLiteral("Label wurde schon an den Drucker geschickt (Auftrag %1)").arg(job)))
        << qPrintable(s.status());
    EXPECT_TRUE(s.awaitsReprint(1));

    press(s, 1);
    EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
    EXPECT_GT(lastJob(), job);
    EXPECT_TRUE(road::pdfText(labelPath("_druck.pdf")).contains(code));
    EXPECT_FALSE(s.awaitsReprint(1));
    EXPECT_FALSE(std::any_of(s.notices().cbegin(), s.notices().cend(),
                             [&](const QString& notice) { return notice.startsWith(sent); }));
    EXPECT_EQ(purchases(), 0);
}
