// Saving the history: a purchase's tail line first, the long file rewritten off the main
// thread afterwards, and what a crash between the steps leaves behind.
#include "StoreFixture.h"
#include "store/HistoryTail.h"
#include "support/AwaitTask.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString historyName = QStringLiteral("brunsel.json");
const QString tailName = QStringLiteral("brunsel-nachtrag.jsonl");

Shipment entry(qint64 orderId) {
    Shipment s;
    s.orderId = orderId;
    s.number = QStringLiteral("#") + QString::number(orderId);
    s.boughtAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addDays(orderId);
    s.productId = QStringLiteral("1:10");
    return s;
}

QList<qint64> orderIds(const QList<Shipment>& list) {
    QList<qint64> ids;
    for (const Shipment& s : list)
        ids.append(s.orderId);
    return ids;
}

QList<qint64> fileIds(const TempStore& t) {
    return orderIds(Shipment::decodeList(t.readFile(historyName)));
}

QList<qint64> tailIds(const TempStore& t) {
    return orderIds(HistoryTail::read(t.dataFile(tailName)).shipments);
}

// Makes the store on the folder and lets it do the history's part of a start to its end.
Store& startAgain(TempStore& t) {
    Store& s = t.make();
    StoreTestAccess::readHistoryAtStart(s);
    test_support::awaitTask(s.historyReady());
    test_support::awaitTask(s.historySaved());
    return s;
}

} // namespace

// Purchases in quick succession share one rewrite; one made while a rewrite runs stays in the
// tail until a rewrite holds it too.
TEST(HistorySaving, PurchasesShareARewriteAndOneDuringItStaysInTheTail) {
    TempStore t;
    Store& s = t.make();
    QList<QList<qint64>> tailWhenWritten;
    StoreTestAccess::onHistoryStep(s, [&](StoreTestAccess::HistoryStep step) {
        if (step != StoreTestAccess::HistoryStep::written) return;
        tailWhenWritten.append(tailIds(t));
        // Bought after the file was written, before the tail is emptied of what it holds.
        if (tailWhenWritten.size() == 1) StoreTestAccess::recordPurchase(s, 13);
    });
    StoreTestAccess::recordPurchase(s, 11);
    StoreTestAccess::recordPurchase(s, 12);
    test_support::awaitTask(s.historySaved());

    EXPECT_EQ(tailWhenWritten, (QList<QList<qint64>>{{11, 12}, {13}}));
    EXPECT_EQ(fileIds(t), (QList<qint64>{11, 12, 13}));
    EXPECT_EQ(t.readFile(tailName), QByteArray());
    EXPECT_EQ(s.unsavedNote(), QString());
}

// At start, the tail's entries that the file lacks are taken in, once, and the tail is
// emptied after the file holds them; a line cut short by a crash is kept in a copy.
TEST(HistorySaving, TheStartTakesInWhatTheFileLacks) {
    TempStore t;
    t.writeFile(historyName, Shipment::encodeList({entry(1), entry(2)}));
    t.writeFile(tailName,
                HistoryTail::line(entry(2)) + HistoryTail::line(entry(3)) + "{\"orderId\":4,\"bou");
    Store& s = startAgain(t);
    EXPECT_EQ(orderIds(s.history()), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(s.searchIndex().size(), 3);
    EXPECT_EQ(fileIds(t), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(t.readFile(tailName), QByteArray());
    const QStringList copies =
        QDir(t.dataDir()).entryList({tailName + QStringLiteral(".unlesbar-*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(t.readFile(copies.first()).endsWith("{\"orderId\":4,\"bou"));
}

// A crash at any step of saving a purchase loses no shipment and repeats none: a child
// process records two purchases and ends itself at a step of the second one; the next start
// finds both, once.
TEST(HistorySaving, ACrashAtAnyStepLosesNothingAndRepeatsNothing) {
    struct Case {
        const char* step;
        bool crashes;
        // What the step leaves on disk.
        QList<qint64> file;
        QList<qint64> tail;
    };
    const QList<Case> cases = {
        {"appended", true, {1, 2, 11}, {12}},    {"writing", true, {1, 2, 11}, {12}},
        {"written", true, {1, 2, 11, 12}, {12}}, {"quit", false, {1, 2, 11}, {12}},
        {"none", false, {1, 2, 11, 12}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        TempStore t;
        t.writeFile(historyName, Shipment::encodeList({entry(1), entry(2)}));
        QProcess child;
        child.start(QStringLiteral(HISTORY_CRASH_CHILD),
                    {t.dir.path(), QString::fromLatin1(c.step)});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), c.crashes ? QProcess::CrashExit : QProcess::NormalExit)
            << child.readAllStandardError().toStdString();
        if (!c.crashes) {
            EXPECT_EQ(child.exitCode(), 0);
        }
        EXPECT_EQ(fileIds(t), c.file);
        EXPECT_EQ(tailIds(t), c.tail);

        Store& s = startAgain(t);
        const QList<qint64> all{1, 2, 11, 12};
        EXPECT_EQ(orderIds(s.history()), all);
        EXPECT_EQ(fileIds(t), all);
        EXPECT_EQ(t.readFile(tailName), QByteArray());
    }
}
