// The label road when the data folder does not take what it is given: records that cannot be
// saved, and links where the road writes or prints.
#include "LabelRoadFixture.h"
#include "support/SpecialFiles.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

using namespace wf;
using Access = LabelRoadTestAccess;

using road::twoOrders;

class LabelRoadFilesTest : public LabelRoadTest {
protected:
    // Buys parcel 1 while folders stand where the journal and the history belong.
    Store& buyWithRecordsBlocked() {
        Store& s = prepare(twoOrders());
        s.setSelection(1);
        EXPECT_TRUE(QDir().mkpath(dataFile("journal.json")));
        EXPECT_TRUE(QDir().mkpath(dataFile("brunsel.json")));
        buy("S-1");
        printNow();
        run(s.historySaved());
        return s;
    }

    // Buys and prints parcel 1 while `block` keeps the journal and the history from being
    // written, then lifts it: the status line must have said so, the records must have stayed
    // in memory, and the next save must write them.
    void expectUnsavedRecordsAreKeptAndSavedLater(const std::function<bool()>& block,
                                                  const std::function<void()>& lift) {
        Store& s = prepare(twoOrders());
        s.setSelection(1);
        ASSERT_TRUE(block());
        buy("S-1");
        printNow();
        run(s.historySaved());

        EXPECT_EQ(purchases(), 1);
        ASSERT_EQ(s.journal().size(), 1);
        ASSERT_EQ(s.history().size(), 1);
        EXPECT_TRUE(s.printed().contains(1));
        EXPECT_TRUE(s.statusIsError());
        EXPECT_TRUE(s.status().startsWith("Nicht gespeichert: ")) << qPrintable(s.status());
        EXPECT_TRUE(s.status().contains("brunsel.json (")) << qPrintable(s.status());
        EXPECT_TRUE(s.status().contains("journal.json (")) << qPrintable(s.status());
        // The pack code still goes on the parcel.
        EXPECT_EQ(s.lastCode(), s.journal().first().code);
        EXPECT_TRUE(road::pdfText(labelPath("_druck.pdf")).contains(s.journal().first().code));

        lift();
        s.setPacked(1, true);
        const auto journal = JournalEntry::decodeList(readFile("journal.json"));
        ASSERT_EQ(journal.size(), 1);
        EXPECT_TRUE(journal.first().packedAt.has_value());
        run(s.historySaved());
        const auto history = Shipment::decodeList(readFile("brunsel.json"));
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history.first().shippingId, "S-1");
        EXPECT_EQ(s.unsavedNote(), "");
    }
};

// A data folder that takes no new file, as a read-only or full disk: the purchase cannot be
// noted before its request would leave, so nothing is bought until the folder takes it.
TEST_F(LabelRoadFilesTest, AFolderThatTakesNothingBuysNothing) {
    {
        QTemporaryDir probe;
        if (!special::Immutable(probe.path()).ok())
            GTEST_SKIP() << "chattr +i is not available here";
    }
    Store& s = prepare(twoOrders());
    s.setSelection(1);
    buy("S-1");
    std::optional<special::Immutable> locked;
    locked.emplace(dataDir());
    ASSERT_TRUE(locked->ok());
    printNow();
    EXPECT_EQ(purchases(), 0);
    EXPECT_TRUE(s.status().startsWith("#1: Nichts gekauft: der Label-Kauf konnte nicht vorgemerkt "
                                      "werden ("))
        << qPrintable(s.status());
    EXPECT_TRUE(s.journal().isEmpty());
    EXPECT_TRUE(s.purchaseRecords().all().isEmpty());
    EXPECT_EQ(ids(s.ready()), (QList<qint64>{1, 2}));

    locked->release();
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_EQ(s.journal().size(), 1);
    EXPECT_TRUE(PurchaseRecord::decodeList(readFile("unklare-labelkaeufe.json")).isEmpty());
}

// Something other than a file where the records belong: refused, not replaced.
TEST_F(LabelRoadFilesTest, RecordsBlockedByFoldersInTheirPlaceAreSavedLater) {
    expectUnsavedRecordsAreKeptAndSavedLater(
        [&] {
            return QDir().mkpath(dataFile("journal.json")) &&
                   QDir().mkpath(dataFile("brunsel.json"));
        },
        [&] {
            QDir(dataFile("journal.json")).removeRecursively();
            QDir(dataFile("brunsel.json")).removeRecursively();
        });
}

// Quitting writes what a failed save left behind once more, and says whether it is on disk.
TEST_F(LabelRoadFilesTest, QuittingWritesUnsavedRecordsOnceMore) {
    Store& s = buyWithRecordsBlocked();
    ASSERT_EQ(s.unsavedFiles(), (QStringList{"brunsel.json", "journal.json"}));

    // Still refused: the quit must ask.
    EXPECT_FALSE(run(s.saveBeforeQuit()));
    EXPECT_EQ(s.unsavedFiles(), (QStringList{"brunsel.json", "journal.json"}));

    // Writable again: quitting writes both, with nothing else saved in between.
    QDir(dataFile("journal.json")).removeRecursively();
    QDir(dataFile("brunsel.json")).removeRecursively();
    EXPECT_TRUE(run(s.saveBeforeQuit()));
    EXPECT_TRUE(s.unsavedFiles().isEmpty());
    EXPECT_EQ(JournalEntry::decodeList(readFile("journal.json")).size(), 1);
    EXPECT_EQ(Shipment::decodeList(readFile("brunsel.json")).size(), 1);
}

// The desktop ending the session writes on the spot and logs what it could not.
TEST_F(LabelRoadFilesTest, TheEndOfTheSessionWritesWhatItCanAndLogsTheRest) {
    Store& s = buyWithRecordsBlocked();
    QDir(dataFile("journal.json")).removeRecursively();
    s.saveAtSessionEnd();
    EXPECT_EQ(JournalEntry::decodeList(readFile("journal.json")).size(), 1);
    EXPECT_EQ(s.unsavedFiles(), QStringList{"brunsel.json"});
    EXPECT_EQ(logCount("Sitzungsende: brunsel.json nicht gespeichert ("), 1);
}

// The print copy as a link never overwrites what it points to; a stored label that leads out
// of the labels folder is not printed, and nothing is bought for it.
TEST_F(LabelRoadFilesTest, LinksInTheLabelsFolderLeadNowhere) {
    QTemporaryDir outside;
    const QString precious = outside.filePath("wichtig.pdf");
    {
        QFile f(precious);
        f.open(QIODevice::WriteOnly);
        f.write("wichtig");
    }
    Store& s = prepare(twoOrders());
    ASSERT_TRUE(special::link(precious, labelPath("_druck.pdf")));
    s.setSelection(1);
    buy("S-1");
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_TRUE(s.statusIsError());
    EXPECT_TRUE(s.status().startsWith("#1: Label ist gekauft und gespeichert, aber: "))
        << qPrintable(s.status());
    EXPECT_TRUE(QFileInfo(labelPath("_druck.pdf")).isSymLink());

    ASSERT_TRUE(special::link(precious, labelPath("2-X.pdf")));
    Access::labelNames(s).insert("2-X.pdf");
    s.setSelection(2);
    printNow();
    EXPECT_EQ(purchases(), 1);
    EXPECT_TRUE(s.statusIsError());
    EXPECT_TRUE(s.status().contains("aus dem Ordner „labels“ hinaus")) << qPrintable(s.status());
    EXPECT_TRUE(s.printed().contains(2));

    QFile f(precious);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), "wichtig");
}

// A disk that takes its time with every write: the purchase's request waits for its record to
// be on disk, and the window goes on meanwhile.
TEST_F(LabelRoadFilesTest, ASlowDiskHoldsThePurchaseNotTheWindow) {
    Store& s = prepare(twoOrders());
    s.setSelection(1);
    buy("S-1");
    QSemaphore diskFree;
    // Runs first on the disk's thread: every write asked for after it waits behind it.
    QFuture<void> slowWrite =
        QtConcurrent::run(&Access::disk(s), [&diskFree] { diskFree.acquire(); });
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    auto road = s.printCurrent();
    // The window's timer goes on ticking while the road waits for the disk.
    ASSERT_TRUE(wf::spinUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(s.status(), "Kaufe Label …");
    EXPECT_TRUE(s.purchaseRecords().of(1));
    EXPECT_FALSE(QFile::exists(dataFile(PurchaseRecord::fileName())));
    EXPECT_EQ(purchases(), 0);

    diskFree.release();
    run(std::move(road));
    slowWrite.waitForFinished();
    EXPECT_EQ(purchases(), 1);
    EXPECT_TRUE(s.printed().contains(1));
    ASSERT_EQ(s.journal().size(), 1);
    EXPECT_EQ(s.history().size(), 1);
}
