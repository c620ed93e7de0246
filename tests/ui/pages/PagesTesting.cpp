/*
 * Builds the records the page tests show, hands them to a store and waits on the event loop for
 * the views. journal() makes its entries through entry() and then varies them by index, while
 * history() fills its shipments directly. Apart from the times, which count from now, the contents
 * follow from the index or id, so a test can predict them. setJournal() writes past the store's
 * own loading, and waitUntil() is for results that arrive later.
 */
#include "PagesTesting.h"

#include "model/Dates.h"
#include "store/StoreFixture.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// The pack list is printed through one print file in the user's runtime folder; this program
// takes a runtime folder of its own, so that test programs running beside it (printing, the
// settings window) never write the same file at the same moment.
class OwnRuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path())); }

private:
    QTemporaryDir folder;
};

// GoogleTest takes ownership of the environment and deletes it. Registering it while the globals
// are initialised puts SetUp, and so the new runtime folder, ahead of the first test.
const auto* const runtime = ::testing::AddGlobalTestEnvironment(new OwnRuntimeFolder);

} // namespace

namespace pages {

JournalEntry entry(qint64 id, const QString& day, qint64 seq, std::optional<QDateTime> packedAt) {
    JournalEntry e;
    e.id = id;
    e.day = day;
    e.seq = seq;
    e.code = QStringLiteral("MO-%1").arg(seq);
    e.number = QStringLiteral("#%1").arg(id);
    e.shop = QStringLiteral("Kleine Werkstatt");
    e.recipient = QStringLiteral("Greta Probst %1").arg(id);
    e.place = QStringLiteral("Berlin");
    e.product = QStringLiteral("Großbrief");
    JournalItem item;
    item.qty = QStringLiteral("1");
    item.title = QStringLiteral("Lesezeichen aus Leder");
    item.detail = QStringLiteral("Farbe: Cognac");
    item.attrs = QStringList{QStringLiteral("Farbe: Cognac")};
    // The SKU repeats after seven ids: 1000 and 1007 both give LESEZ-6, so longer lists hold
    // several entries of one article.
    item.sku = QStringLiteral("LESEZ-%1").arg(id % 7);
    e.items.append(item);
    e.boughtAt = QDateTime::currentDateTimeUtc();
    e.packedAt = std::move(packedAt);
    return e;
}

QList<JournalEntry> journal(int count) {
    const QDateTime now = QDateTime::currentDateTime();
    const QString today = Dates::dayKey(now);
    const QString yesterday = Dates::dayKey(now.addDays(-1));
    QList<JournalEntry> list;
    for (int i = 0; i < count; ++i) {
        // The first half belongs to yesterday. With a count of 10, i = 0 to 4 get yesterday's
        // numbers 1 to 5, and i = 5 to 9 get today's 6, 1, 2, 3, 4, unique within the day but not
        // ascending. The + 1 in the divisor keeps a count of 1 from dividing by zero.
        JournalEntry e =
            entry(1000 + i, i < count / 2 ? yesterday : today, i % (count / 2 + 1) + 1);
        if (i % 3 == 0) {
            JournalItem second = e.items.first();
            second.qty = QStringLiteral("2");
            second.title = QStringLiteral("Notizbuch A5, gepunktet, mit Lesebändchen");
            second.attrs =
                QStringList{QStringLiteral("Farbe: Salbei"), QStringLiteral("Gravur: keine")};
            second.sku = QStringLiteral("NOTIZ-A5");
            e.items.append(second);
        }
        if (i % 5 == 0) e.notes = {QStringLiteral("Bitte als Geschenk verpacken")};
        if (i % 4 == 0) e.envelope = QStringLiteral("C6");
        list.append(e);
    }
    return list;
}

QList<Shipment> history(int count) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    static const QStringList carriers{QStringLiteral("DHL"), QStringLiteral("Deutsche Post"),
                                      QStringLiteral("DPD"), QStringLiteral("Hermes")};
    QList<Shipment> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        Shipment s;
        s.orderId = 500000 + i;
        s.number = QStringLiteral("#%1").arg(20000 + i);
        s.recipient = QStringLiteral("Kundin %1 Lindemann").arg(i);
        // With a count of 3 the times are two hours ago, one hour ago and now.
        s.boughtAt = now.addSecs(-3600LL * (count - 1 - i));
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

void setJournal(Store& store, QList<JournalEntry> journal) {
    StoreTestAccess::journal(store) = std::move(journal);
    // The list was replaced directly through the test access, so the status call and the settling
    // after it are what let the views catch up.
    store.setStatus(QString(), false);
    uitest::settle();
}

bool waitUntil(const std::function<bool()>& done) {
    // Returns as soon as the condition holds; the 60 s are spent only on a failure.
    return QTest::qWaitFor(done, 60000);
}

} // namespace pages
