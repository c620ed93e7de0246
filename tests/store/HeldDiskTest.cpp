// A disk that does not answer, and files the data folder refuses: the window goes on through
// reloads, the poll and quitting, and nothing the seller changed is lost or replaced by what
// the file held before.
#include "support/HeldDisk.h"

#include "WorkflowFixture.h"
#include "store/JsonMaps.h"
#include "support/SpecialFiles.h"

#include <QCoroTask>

using namespace wf;
using test_support::HeldDisk;

namespace {

const QString ruleKey = QStringLiteral("1xSKU-7");

// One of the seller's files: a change the window makes, and whether the store holds it.
struct SellersFile {
    const char* name;
    std::function<void(Store&)> change;
    std::function<bool(Store&)> holds;
};

const QList<SellersFile>& sellersFiles() {
    static const QList<SellersFile> files{
        {"regeln.json", [](Store& s) { s.setRule(ruleKey, QStringLiteral("1:11")); },
         [](Store& s) { return s.rules().value(ruleKey) == u"1:11"; }},
        {"umschlaege.json", [](Store& s) { s.setPackaging(QStringLiteral("C6"), ruleKey); },
         [](Store& s) { return s.envelopes().value(ruleKey) == u"C6"; }},
        {"artikeldaten.json",
         [](Store& s) {
             s.setItemData(QStringLiteral("SKU-7"), [](ItemData& d) { d.grams = 250; });
         },
         [](Store& s) { return s.itemData().value(QStringLiteral("SKU-7")).grams == 250.0; }},
        {"artikelnamen.json",
         [](Store& s) {
             s.learnNames({{QStringLiteral("SKU-9"), QStringLiteral("Ölkreide")}});
         },
         [](Store& s) { return s.itemNames().value(QStringLiteral("SKU-9")) == u"Ölkreide"; }},
    };
    return files;
}

// Whether a quit has ended, and how.
struct Quit {
    std::optional<bool> saved;
};

} // namespace

class HeldDiskTest : public WorkflowTest {
protected:
    Store& loaded() {
        WireOrder order = wireOrder(1);
        order.productIds = {7};
        serve({order});
        Store& s = makeSignedIn();
        reloadAndWait();
        return s;
    }

    // A new start on the same files, its first load ended.
    Store& started() {
        store.reset();
        Store& s = makeSignedIn();
        s.start();
        EXPECT_TRUE(waitForLoads(1));
        return s;
    }

    std::shared_ptr<Quit> quit(Store& s) {
        auto quit = std::make_shared<Quit>();
        QCoro::connect(s.saveBeforeQuit(), &s, [quit](bool saved) { quit->saved = saved; });
        return quit;
    }
};

// The disk's thread held as by a stalled disk: a reload and the poll end while it is held and
// keep what memory holds; quitting says it saves, waits without holding the window, and once
// the disk answers everything is in the files.
TEST_F(HeldDiskTest, AStalledDiskHoldsNeitherTheReloadNorThePollNorTheWindowAtQuit) {
    Store& s = loaded();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);

    HeldDisk disk(WorkflowTestAccess::disk(s));
    for (const SellersFile& file : sellersFiles())
        file.change(s);
    // The files as they were, beside the changes waiting to be written: memory counts.
    writeFile(QStringLiteral("regeln.json"), R"({"1xSKU-7":"1:10"})");
    writeFile(QStringLiteral("umschlaege.json"), R"({"1xSKU-7":"B5"})");

    reloadAndWait();
    const int before = WorkflowTestAccess::loadsEnded(s);
    WorkflowTestAccess::pollTick(s);
    ASSERT_TRUE(spinUntil([&] { return WorkflowTestAccess::loadsEnded(s) > before; }));
    for (const SellersFile& file : sellersFiles())
        EXPECT_TRUE(file.holds(s)) << file.name;

    const int ticksBeforeQuit = ticks;
    const auto ended = quit(s);
    // The window's timers go on while the quit waits for the held disk.
    ASSERT_TRUE(spinUntil([&] { return ticks > ticksBeforeQuit; }));
    EXPECT_FALSE(ended->saved);
    EXPECT_TRUE(s.status().startsWith(QStringLiteral("Speichere "))) << s.status().toStdString();
    EXPECT_TRUE(s.status().contains(QStringLiteral("regeln.json"))) << s.status().toStdString();
    EXPECT_TRUE(s.filesBeingSaved().contains(QStringLiteral("umschlaege.json")));

    disk.release();
    ASSERT_TRUE(spinUntil([&] { return ended->saved.has_value(); }));
    EXPECT_TRUE(*ended->saved);
    EXPECT_EQ(s.status(), QString());
    const auto rules = JsonMaps::decodeTexts(readFile(QStringLiteral("regeln.json")));
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->value(ruleKey), u"1:11");
    const auto envelopes = JsonMaps::decodeTexts(readFile(QStringLiteral("umschlaege.json")));
    ASSERT_TRUE(envelopes);
    EXPECT_EQ(envelopes->value(ruleKey), u"C6");
    EXPECT_TRUE(readFile(QStringLiteral("artikelnamen.json")).contains("SKU-9"));

    // The next start reads what was typed.
    Store& again = started();
    for (const SellersFile& file : sellersFiles())
        EXPECT_TRUE(file.holds(again)) << file.name;
}

// Each of the seller's files refused by the data folder (one that takes no change, the older
// files still readable in it), with a reload in the same turn as the change and another after
// the failure is known: memory keeps the change, quitting asks, and once the folder takes the
// file the quit writes it and the next start reads it.
TEST_F(HeldDiskTest, AFailedWriteIsNeverReplacedByTheOlderFileAndQuittingAsks) {
    for (const SellersFile& file : sellersFiles()) {
        const QString name = QString::fromLatin1(file.name);
        SCOPED_TRACE(file.name);
        QDir(dataDir()).removeRecursively();
        writeFile(QStringLiteral("regeln.json"), R"({"1xSKU-7":"1:10"})");
        writeFile(QStringLiteral("umschlaege.json"), R"({"1xSKU-7":"B5"})");
        writeFile(QStringLiteral("artikeldaten.json"), R"({"SKU-7":{"grams":100}})");
        Store& s = loaded();
        special::Immutable locked(dataDir());
        if (!locked.ok()) GTEST_SKIP() << "the file system cannot mark a folder immutable";

        file.change(s);
        s.reload();
        ASSERT_TRUE(spinUntil([&] { return s.unsavedFiles().contains(name); }));
        reloadAndWait();
        EXPECT_TRUE(file.holds(s));

        const auto refused = quit(s);
        ASSERT_TRUE(spinUntil([&] { return refused->saved.has_value(); }));
        EXPECT_FALSE(*refused->saved);
        // (Whatever else the run wrote meanwhile is refused by the folder as well.)
        EXPECT_TRUE(s.unsavedFiles().contains(name)) << s.unsavedFiles().join(u' ').toStdString();
        EXPECT_TRUE(file.holds(s));

        locked.release();
        const auto taken = quit(s);
        ASSERT_TRUE(spinUntil([&] { return taken->saved.has_value(); }));
        EXPECT_TRUE(*taken->saved);

        Store& again = started();
        EXPECT_TRUE(file.holds(again));
        store.reset();
    }
}

// A learned rule whose write has failed on the disk's thread, its outcome not yet taken in: the
// reload in that turn keeps the new rule instead of the older file's, and the quit asks.
TEST_F(HeldDiskTest, AReloadInTheTurnOfAFailedRulesSaveKeepsTheNewRule) {
    writeFile(QStringLiteral("regeln.json"), R"({"1xSKU-7":"1:10"})");
    Store& s = loaded();
    special::Immutable locked(dataDir());
    if (!locked.ok()) GTEST_SKIP() << "the file system cannot mark a folder immutable";
    s.setRule(ruleKey, QStringLiteral("1:11"));
    WorkflowTestAccess::disk(s).waitForDone();
    s.reload();
    EXPECT_EQ(s.rules().value(ruleKey), u"1:11");
    ASSERT_TRUE(waitForLoads(WorkflowTestAccess::loadsEnded(s) + 1));
    EXPECT_EQ(s.rules().value(ruleKey), u"1:11");
    const auto refused = quit(s);
    ASSERT_TRUE(spinUntil([&] { return refused->saved.has_value(); }));
    EXPECT_FALSE(*refused->saved);
    EXPECT_EQ(s.unsavedFiles(), QStringList{QStringLiteral("regeln.json")});
    EXPECT_EQ(s.rules().value(ruleKey), u"1:11");
}

// Settings the folder does not take ("Getrennt lassen" with the settings' folder unwritable):
// the window says so, and quitting asks about the settings' file too.
TEST_F(HeldDiskTest, UnwritableSettingsAreAskedAboutAtQuit) {
    Store& s = loaded();
    special::Immutable locked(dir.path());
    if (!locked.ok()) GTEST_SKIP() << "the file system cannot mark a folder immutable";
    ASSERT_FALSE(s.orders().isEmpty());
    s.keepSeparate(s.orders().first());
    const auto refused = quit(s);
    ASSERT_TRUE(spinUntil([&] { return refused->saved.has_value(); }));
    EXPECT_FALSE(*refused->saved);
    EXPECT_EQ(s.unsavedFiles(), QStringList{QStringLiteral("Stapelmaus.conf")});
    EXPECT_TRUE(s.unsavedAtQuit().contains(QStringLiteral("Einstellungen")))
        << s.unsavedAtQuit().toStdString();
    EXPECT_TRUE(std::any_of(s.notices().cbegin(), s.notices().cend(), [](const QString& n) {
        return n.contains(QStringLiteral("lässt sich nicht schreiben"));
    })) << s.notices().join(u'\n').toStdString();

    locked.release();
    const auto taken = quit(s);
    ASSERT_TRUE(spinUntil([&] { return taken->saved.has_value(); }));
    EXPECT_TRUE(*taken->saved);
    EXPECT_TRUE(s.unsavedFiles().isEmpty());
}
