// The history's tail file ("brunsel-nachtrag.jsonl"), as a crash or the seller may have left
// it: what it holds must go into the history file and back unchanged, written back line by
// line it must read the same, and a purchase appended to it is never lost to a line cut short.
#include "HistoryChecks.h"
#include "store/HistoryTail.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// In memory where the machine has it: every append is synced to disk.
QString folder() {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/stapelmaus-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/stapelmaus-fuzz-XXXXXX"));
    if (!dir.isValid()) fuzz::fail("no temporary folder");
    return dir.path();
}

void put(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), bytes.size()) != bytes.size())
        fuzz::fail("the fuzz file cannot be written");
}

Shipment purchase() {
    Shipment shipment;
    shipment.orderId = 4711;
    shipment.number = QStringLiteral("A-4711");
    shipment.boughtAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    shipment.shippingId = QStringLiteral("00340434161234567890");
    shipment.labelFile = QStringLiteral("4711-00340434161234567890.pdf");
    return shipment;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString dir = folder();
    constexpr qint64 limit = Store::historyReadLimit;
    const QString tail = dir + QStringLiteral("/brunsel-nachtrag.jsonl");
    const QString rewritten = dir + QStringLiteral("/rewritten.jsonl");
    put(tail, fuzz::bytes(data, size));
    const HistoryTail::Contents contents = HistoryTail::read(tail, limit);
    if (contents.error) fuzz::fail("a plain file of the fuzz size reads with an error");

    // Taken into the history, the entries are written to its file and read back.
    QList<Shipment> history;
    HistoryTail::takeIn(history, contents.shipments);
    fuzz::check(history.size() <= contents.shipments.size(), "takeIn adds more than it reads");
    fuzz::checkHistoryFile(history);

    // Written back line by line, the file reads the same.
    QFile::remove(rewritten);
    for (const Shipment& shipment : contents.shipments)
        if (HistoryTail::append(rewritten, HistoryTail::line(shipment)))
            fuzz::fail("a tail line cannot be appended");
    const HistoryTail::Contents again = HistoryTail::read(rewritten, limit);
    fuzz::check(again.unreadableLines == 0, "a tail line written back does not read");
    fuzz::check(fuzz::sameRecords(again.shipments, contents.shipments),
                "a tail line written back reads changed");
    fuzz::check(again.length == HistoryTail::length(rewritten),
                "the lines read do not cover the file written");

    // A purchase appended after whatever the file ends in is read as a whole line.
    if (HistoryTail::append(tail, HistoryTail::line(purchase())))
        fuzz::fail("a purchase cannot be appended");
    const HistoryTail::Contents after = HistoryTail::read(tail, limit);
    fuzz::check(after.shipments.size() == contents.shipments.size() + 1 &&
                    fuzz::stored(after.shipments.last()) == fuzz::stored(purchase()),
                "a purchase appended to the tail is lost");

    // Dropping what the history now holds leaves only the purchase.
    if (HistoryTail::dropFront(tail, after.length - HistoryTail::line(purchase()).size(), limit))
        fuzz::fail("the front of the tail cannot be dropped");
    const HistoryTail::Contents left = HistoryTail::read(tail, limit);
    fuzz::check(left.shipments.size() == 1 &&
                    fuzz::stored(left.shipments[0]) == fuzz::stored(purchase()),
                "dropping the front loses the purchase after it");
    return 0;
}
