#include "StoreFixture.h"
#include "model/SafeFile.h"
#include "store/DataFolder.h"
#include "store/HistoryTail.h"
#include "support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// The mask of a usual desktop session, which would leave new files readable by all.
struct UsualMask {
    mode_t old = ::umask(022);
    ~UsualMask() { ::umask(old); }
};

} // namespace

// The data folder holds the customers' names, addresses and labels: it and everything the
// application writes into it are for this user alone, also what was written before.
TEST(FileModes, TheDataFolderAndItsFilesAreForThisUserAlone) {
    UsualMask mask;
    TempStore t;
    Store& s = t.make();
    const QString labels = t.dataFile(QStringLiteral("labels"));
    EXPECT_EQ(modeOf(t.dataDir()), 0700u);
    EXPECT_EQ(modeOf(labels), 0700u);

    JournalEntry entry;
    entry.id = 1001;
    entry.boughtAt = QDateTime::currentDateTimeUtc();
    StoreTestAccess::journal(s) = {entry};
    s.saveJournal();
    s.setRules({{QStringLiteral("1xWACHS-3"), QStringLiteral("1:11")}});
    s.saveRules();
    ASSERT_TRUE(s.writeItemNames());
    Shipment shipment;
    shipment.orderId = 1001;
    shipment.boughtAt = entry.boughtAt;
    s.setHistory({shipment});
    s.saveHistory();
    test_support::awaitTask(s.historySaved());
    const QString tail = t.dataFile(HistoryTail::fileName(QStringLiteral("brunsel.json")));
    ASSERT_FALSE(HistoryTail::append(tail, HistoryTail::line(shipment)));
    const QString label = labels + QStringLiteral("/1001-S.pdf");
    ASSERT_FALSE(SafeFile::write(label, "%PDF-1.4"));
    for (const char* file : {"journal.json", "regeln.json", "artikelnamen.json", "brunsel.json",
                             "brunsel-nachtrag.jsonl", "labels/1001-S.pdf"}) {
        EXPECT_EQ(modeOf(t.dataFile(QString::fromLatin1(file))), 0600u) << file;
    }

    // As an older version left them: open to everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(t.dataDir()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(labels).constData(), 0755), 0);
    for (const char* file : {"artikelnamen.json", "brunsel-nachtrag.jsonl"}) {
        ASSERT_EQ(
            ::chmod(QFile::encodeName(t.dataFile(QString::fromLatin1(file))).constData(), 0644), 0);
    }
    Store& again = t.make();
    EXPECT_EQ(modeOf(t.dataDir()), 0700u);
    EXPECT_EQ(modeOf(labels), 0700u);
    ASSERT_TRUE(again.writeItemNames());
    ASSERT_FALSE(HistoryTail::append(tail, HistoryTail::line(shipment)));
    EXPECT_EQ(modeOf(t.dataFile(QStringLiteral("artikelnamen.json"))), 0600u);
    EXPECT_EQ(modeOf(tail), 0600u);
}

// A folder of another user or a link where the data folder belongs is left as it is.
TEST(FileModes, OnlyAFolderOfThisUserIsClosed) {
    QTemporaryDir base;
    const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    const QString linked = base.filePath(QStringLiteral("Stapelmaus"));
    ASSERT_EQ(
        ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(linked).constData()),
        0);
    DataFolder::prepare(linked);
    EXPECT_EQ(modeOf(elsewhere), 0755u);
}
