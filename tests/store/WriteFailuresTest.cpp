#include "StoreFixture.h"
#include "model/SystemErrors.h"
#include "store/JsonMaps.h"
#include "support/AwaitTask.h"
#include "support/SmallDisk.h"
#include "support/SpecialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A file the seller's work lives in, changed as the window changes it, and whether the change
// is what the store holds.
struct WorkFile {
    const char* name;
    std::function<void(Store&)> change;
    std::function<bool(Store&)> holds;
};

const QList<WorkFile>& workFiles() {
    static const QList<WorkFile> files{
        {"artikeldaten.json",
         [](Store& s) { s.setItemData("1001", [](ItemData& d) { d.grams = 150; }); },
         [](Store& s) { return s.itemData().value("1001").grams == 150.0; }},
        {"regeln.json", [](Store& s) { s.setRule("1x1001", QStringLiteral("1:11")); },
         [](Store& s) { return s.rules().value("1x1001") == u"1:11"; }},
        {"umschlaege.json", [](Store& s) { s.setPackaging(QStringLiteral("C6"), "1x1001"); },
         [](Store& s) { return s.envelopes().value("1x1001") == u"C6"; }},
        {"artikelnamen.json",
         [](Store& s) {
             s.learnNames({{"1001", "Bienenwachskerze"}});
         },
         [](Store& s) { return s.itemNames().value("1001") == u"Bienenwachskerze"; }},
        {"bilder.json",
         [](Store& s) {
             s.writeImageCache({{"1001", "https://x/1001.png"}});
         },
         [](Store& s) { return s.readImageCache().value("1001") == u"https://x/1001.png"; }},
    };
    return files;
}

QString unsavedNotice(const QString& name, const QString& reason) {
    return QStringLiteral("Nicht gespeichert: %1 (%2). Die Daten bleiben im Speicher und werden "
                          "beim nächsten Speichern erneut geschrieben – bitte den Datenordner "
                          "prüfen.")
        .arg(name, reason);
}

enum class Trouble { permission, fullDisk, folderInTheWay };

// Each file the seller's work lives in, written while the data folder refuses it: the window
// says so once with the system's reason, the change stays in memory, a quit asks, and once the
// folder takes writes again the quit writes the file and the notice goes.
void checkWriteFailures(Trouble trouble) {
    for (const WorkFile& file : workFiles()) {
        const QString name = QString::fromLatin1(file.name);
        SCOPED_TRACE(file.name);
        TempStore t;
        std::optional<test_support::SmallDisk> disk;
        if (trouble == Trouble::fullDisk) {
            disk.emplace(t.dataDir());
            ASSERT_TRUE(disk->ok());
        }
        Store& s = t.make();
        QCoreApplication::processEvents();
        const QStringList before = s.notices();

        std::optional<special::Immutable> locked;
        QString reason;
        switch (trouble) {
        case Trouble::permission:
            locked.emplace(t.dataDir());
            if (!locked->ok()) GTEST_SKIP() << "the file system cannot mark a folder immutable";
            reason = SystemErrors::text(EPERM);
            break;
        case Trouble::fullDisk:
            disk->fill();
            reason = SystemErrors::text(ENOSPC);
            break;
        case Trouble::folderInTheWay:
            ASSERT_TRUE(QDir().mkpath(t.dataFile(name)));
            reason = QStringLiteral("keine gewöhnliche Datei (Verknüpfung, Ordner oder Gerät)");
            break;
        }
        const QString notice = unsavedNotice(name, reason);
        file.change(s);
        ASSERT_TRUE(test_support::spinUntil([&] { return s.notices().contains(notice); }))
            << s.notices().join(u'\n').toStdString();
        EXPECT_TRUE(file.holds(s));
        // The same cause again is not told again.
        file.change(s);
        s.waitForWrites();
        QCoreApplication::processEvents();
        EXPECT_EQ(s.notices(), before + QStringList{notice});

        EXPECT_FALSE(test_support::awaitTask(s.saveBeforeQuit()));
        EXPECT_EQ(s.unsavedFiles(), QStringList{name});
        EXPECT_TRUE(s.unsavedNote().contains(name + QStringLiteral(" (") + reason + u')'));
        EXPECT_TRUE(file.holds(s));

        locked.reset();
        if (disk) disk->makeRoom();
        if (trouble == Trouble::folderInTheWay) {
            ASSERT_TRUE(QDir().rmdir(t.dataFile(name)));
        }
        EXPECT_TRUE(test_support::awaitTask(s.saveBeforeQuit()));
        EXPECT_TRUE(s.unsavedFiles().isEmpty());
        EXPECT_EQ(s.notices(), before);
        EXPECT_TRUE(t.readFile(name).contains("1001")) << t.readFile(name).toStdString();
        t.store.reset();
    }
}

// A full disk and a bad entry in an item map: its copy cannot be made, so the file stays as it
// is (it is not rewritten without the copy); the seller hears of each map once, with the
// system's reason, nothing is lost at quit, and the next start with room on the disk has the
// good entries.
void checkFullDiskWithABadEntry() {
    TempStore t;
    test_support::SmallDisk disk(t.dataDir());
    ASSERT_TRUE(disk.ok());
    const QByteArray items = R"({"1001":{"grams":150},"1002":{"grams":"schwer"}})";
    const QByteArray rules = R"({"1x1001":"1:11","1x1002":17})";
    t.writeFile(QStringLiteral("artikeldaten.json"), items);
    t.writeFile(QStringLiteral("regeln.json"), rules);
    disk.fill();

    Store& full = t.make();
    EXPECT_EQ(full.readItemData().value("1001").grams, 150.0);
    EXPECT_EQ(full.readRules().value("1x1001"), u"1:11");
    QCoreApplication::processEvents();
    // The item map's bad field costs only that field, the rules' bad entry only that entry.
    const QString noCopy = QStringLiteral("%1 (%2): %3; alle anderen sind geladen. Eine Kopie der "
                                          "Datei ließ sich nicht anlegen (%4): sie wird vor dem "
                                          "nächsten Speichern beiseitegelegt.");
    EXPECT_EQ(full.notices(),
              (QStringList{
                  noCopy.arg(QStringLiteral("Artikeldaten"), QStringLiteral("artikeldaten.json"),
                             QStringLiteral("1 Angabe konnte nicht übernommen werden und "
                                            "fehlt (1002: Gewicht \"schwer\")"),
                             SystemErrors::text(ENOSPC)),
                  noCopy.arg(QStringLiteral("Gelernte Vorschläge"), QStringLiteral("regeln.json"),
                             QStringLiteral("1 Eintrag konnte nicht gelesen werden und "
                                            "fehlt"),
                             SystemErrors::text(ENOSPC))}))
        << full.notices().join(u'\n').toStdString();
    EXPECT_EQ(t.readFile(QStringLiteral("artikeldaten.json")), items);
    EXPECT_EQ(t.readFile(QStringLiteral("regeln.json")), rules);
    EXPECT_TRUE(test_support::awaitTask(full.saveBeforeQuit()));
    t.store.reset();

    disk.makeRoom();
    Store& next = t.make();
    EXPECT_EQ(next.readItemData().value("1001").grams, 150.0);
    const auto kept = next.readRules();
    EXPECT_EQ(kept.value("1x1001"), u"1:11");
    // Written again with the good entries; the file as it was lies beside it.
    EXPECT_EQ(JsonMaps::decodeTexts(t.readFile(QStringLiteral("regeln.json"))), kept);
    EXPECT_EQ(QDir(t.dataDir()).entryList({QStringLiteral("regeln.json.unlesbar-*")}).size(), 1);
    t.store.reset();
}

} // namespace

TEST(WriteFailures, RefusedWritesOfTheSellersFilesAreToldAndAskedAboutAtQuit) {
    {
        SCOPED_TRACE("a folder in the way");
        checkWriteFailures(Trouble::folderInTheWay);
    }
    {
        SCOPED_TRACE("a folder not even root may change");
        checkWriteFailures(Trouble::permission);
    }
}

// Run by FullDiskRuns in a mount namespace of its own, where a small disk can be mounted.
TEST(WriteFailuresOnAFullDisk, DISABLED_EveryFile) {
    checkWriteFailures(Trouble::fullDisk);
}

TEST(WriteFailuresOnAFullDisk, DISABLED_ABadEntryLosesNoMap) {
    checkFullDiskWithABadEntry();
}

TEST(WriteFailures, FullDiskRuns) {
    const test_support::NamespaceRun child =
        test_support::runInMountNamespace(QStringLiteral("WriteFailuresOnAFullDisk.*"));
    if (child.skipped) GTEST_SKIP() << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 2 tests.")) << child.output.toStdString();
}
