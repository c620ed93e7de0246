// Saving the history: a purchase's tail line first, the long file rewritten off the main
// thread afterwards, and what a crash between the steps leaves behind.
#include "StoreFixture.h"
#include "model/Dates.h"
#include "store/HistoryTail.h"
#include "support/AwaitTask.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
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
    return orderIds(HistoryTail::read(t.dataFile(tailName), Store::historyReadLimit).shipments);
}

QStringList keptCopies(const TempStore& t, const QString& name) {
    return QDir(t.dataDir()).entryList({name + QStringLiteral(".unlesbar-*")}, QDir::Files);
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

// A last line without its newline is the entry it is when it reads as one; only a line that
// does not read is cut. The next purchase's line follows it as a line of its own, and the
// length read covers exactly the lines taken.
TEST(HistorySaving, TheTailTakesACompleteLastLineWithoutItsNewline) {
    const QByteArray two = HistoryTail::line(entry(2));
    const QByteArray three = HistoryTail::line(entry(3));
    const struct {
        const char* what;
        QByteArray tail;
        QList<qint64> read;
        int unreadable;
        qsizetype length;
    } cases[] = {
        {"whole lines", two + three, {2, 3}, 0, two.size() + three.size()},
        {"last without newline", two + three.chopped(1), {2, 3}, 0, two.size() + three.size() - 1},
        {"only line without newline", three.chopped(1), {3}, 0, three.size() - 1},
        {"last cut", two + three.left(three.size() / 2), {2}, 1, two.size()},
        {"last cut before its brace", two + three.chopped(2), {2}, 1, two.size()},
        {"garbage between",
         two + "kaputt\n" + three.chopped(1),
         {2, 3},
         1,
         two.size() + 7 + three.size() - 1},
        {"blank end", two + "  ", {2}, 0, two.size() + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(tailName);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.tail);
        }
        const HistoryTail::Contents read = HistoryTail::read(path, Store::historyReadLimit);
        EXPECT_EQ(orderIds(read.shipments), c.read);
        EXPECT_EQ(read.unreadableLines, c.unreadable);
        EXPECT_EQ(read.length, c.length);

        ASSERT_FALSE(HistoryTail::append(path, HistoryTail::line(entry(4))));
        const HistoryTail::Contents after = HistoryTail::read(path, Store::historyReadLimit);
        EXPECT_EQ(orderIds(after.shipments), c.read + QList<qint64>{4});
        EXPECT_EQ(after.unreadableLines, c.unreadable);
        EXPECT_EQ(after.length, QFileInfo(path).size());
    }
}

// At start, a tail of one purchase line without its newline is taken in as that purchase:
// nothing is told or copied, and the rewrite holds it.
TEST(HistorySaving, TheStartTakesInALastLineWithoutItsNewline) {
    TempStore t;
    t.writeFile(historyName, Shipment::encodeList({entry(1)}));
    t.writeFile(tailName, HistoryTail::line(entry(2)).chopped(1));
    Store& s = startAgain(t);
    EXPECT_EQ(orderIds(s.history()), (QList<qint64>{1, 2}));
    EXPECT_EQ(fileIds(t), (QList<qint64>{1, 2}));
    EXPECT_EQ(t.readFile(tailName), QByteArray());
    EXPECT_TRUE(keptCopies(t, tailName).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.notices().isEmpty()) << s.notices().join(u'\n').toStdString();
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

// One entry that does not read (a time beyond the year 9999, a key missing) hides nothing
// else: every other entry is loaded and guards its order, the seller hears how many are
// missing, and the file as it was stays beside the history, which is rewritten at once.
TEST(HistorySaving, OneBadEntryHidesNoOther) {
    TempStore t;
    QByteArray text = Shipment::encodeList({entry(1), entry(2), entry(3), entry(4)});
    const QByteArray second = Dates::isoTimestamp(entry(2).boughtAt).toUtf8();
    text.replace(second, "10000-01-01T00:00:00Z");
    text.replace("\"#4\"", "4"); // a number where a text belongs
    t.writeFile(historyName, text);

    Store& s = startAgain(t);
    EXPECT_EQ(orderIds(s.history()), (QList<qint64>{1, 3}));
    const QStringList copies = keptCopies(t, historyName);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(t.readFile(copies[0]), text);
    QCoreApplication::processEvents();
    ASSERT_EQ(s.notices().size(), 1);
    EXPECT_TRUE(s.notices()[0].startsWith(QStringLiteral(
        "Versand-Historie (brunsel.json): 2 Einträge konnten nicht gelesen werden und fehlen")))
        << s.notices()[0].toStdString();
    EXPECT_TRUE(s.notices()[0].contains(t.dataFile(copies[0])));
    // Rewritten at once with what did read: the next start neither copies nor tells again.
    EXPECT_EQ(fileIds(t), (QList<qint64>{1, 3}));

    Store& again = startAgain(t);
    EXPECT_EQ(orderIds(again.history()), (QList<qint64>{1, 3}));
    EXPECT_EQ(keptCopies(t, historyName), copies);
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.notices().isEmpty()) << again.notices().join(u'\n').toStdString();

    StoreTestAccess::recordPurchase(again, 5);
    test_support::awaitTask(again.historySaved());
    EXPECT_EQ(fileIds(t), (QList<qint64>{1, 3, 5}));
    EXPECT_EQ(keptCopies(t, historyName), copies);
}

// A tail beyond the history's own limit would never be emptied, while every purchase still
// appends to it: it is kept aside whole like a history of that size, and the purchases start
// a new one.
TEST(HistorySaving, AnOversizedTailIsKeptAsideAndANewOneBegins) {
    TempStore t;
    t.writeFile(historyName, Shipment::encodeList({entry(1)}));
    t.writeFile(tailName, HistoryTail::line(entry(2)));
    // Sparse: a read would cost the whole size in memory.
    ASSERT_TRUE(QFile::resize(t.dataFile(tailName), Store::historyReadLimit + 1));

    Store& s = startAgain(t);
    const QStringList copies = keptCopies(t, tailName);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(QFileInfo(t.dataFile(copies[0])).size(), Store::historyReadLimit + 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(s.notices().size(), 1);
    EXPECT_TRUE(s.notices()[0].contains(t.dataFile(copies[0]))) << s.notices()[0].toStdString();

    QList<qint64> tailWhenAppended;
    StoreTestAccess::onHistoryStep(s, [&](StoreTestAccess::HistoryStep step) {
        if (step == StoreTestAccess::HistoryStep::appended) tailWhenAppended = tailIds(t);
    });
    StoreTestAccess::recordPurchase(s, 3);
    test_support::awaitTask(s.historySaved());
    EXPECT_EQ(tailWhenAppended, QList<qint64>{3});
    EXPECT_EQ(fileIds(t), (QList<qint64>{1, 3}));
    EXPECT_EQ(t.readFile(tailName), QByteArray());
}

// A history file cut short no longer decodes; a tail beside it does not make it read. The file
// is kept aside as it was and the seller hears of it, the tail's purchases are kept, and the
// rewrite holds them alone.
TEST(HistorySaving, ACutHistoryWithATailIsKeptAsideAndTheTailKept) {
    TempStore t;
    const QByteArray whole = Shipment::encodeList({entry(1), entry(2), entry(3)});
    const QByteArray cut = whole.left(whole.size() / 2);
    t.writeFile(historyName, cut);
    t.writeFile(tailName, HistoryTail::line(entry(4)));

    Store& s = startAgain(t);
    EXPECT_EQ(orderIds(s.history()), QList<qint64>{4});
    const QStringList copies = keptCopies(t, historyName);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(t.readFile(copies[0]), cut);
    EXPECT_EQ(fileIds(t), QList<qint64>{4});
    EXPECT_EQ(t.readFile(tailName), QByteArray());
    QCoreApplication::processEvents();
    const QStringList notices = s.notices();
    EXPECT_TRUE(std::any_of(notices.cbegin(), notices.cend(), [](const QString& notice) {
        return notice.startsWith(QStringLiteral("Die Datei „brunsel.json“ ist nicht lesbar"));
    })) << notices.join(u'\n').toStdString();
    EXPECT_TRUE(std::any_of(notices.cbegin(), notices.cend(), [&](const QString& notice) {
        return notice.contains(t.dataFile(copies[0]));
    })) << notices.join(u'\n').toStdString();
}
