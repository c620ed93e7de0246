#include "WorkflowFixture.h"
#include "model/Shipment.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace wf;

namespace {

QString day(int daysAgo) {
    return QDateTime::currentDateTime().addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TEST_F(WorkflowTest, FirstStartReadsTheKeyringAndFilesThenLoadsEveryPage) {
    ASSERT_TRUE(run(Keychain::save(goodCredentials(), keychainNames())));
    // A label of order 2 is stored; the orders come in two pages, one without a date.
    writeFile(QStringLiteral("labels/2.pdf"), "%PDF");
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(2)));
    fake.enqueue(
        "GET", "/orders?pageSize=250&page=1&orderStateId=3&orderStateId=5",
        fake::Reply::json(ordersPage(
            {wireOrder(1, "2026-03-02T10:00:00"), wireOrder(2, "2026-03-01T10:00:00")}, 1, 2)));
    fake.enqueue("GET", "/orders?pageSize=250&page=2&orderStateId=3&orderStateId=5",
                 fake::Reply::json(
                     ordersPage({wireOrder(3, ""), wireOrder(4, "2026-03-01T10:00:00")}, 2, 2)));
    Store& s = make();
    settings->setText(QStringLiteral("orderStates"), QStringLiteral("3,,5"));
    settings->setIntegers("deferred-" + day(0), {4});
    settings->setIntegers("deferred-" + day(1), {1});
    // Earlier days' lists (with customers' names) go at start; today's and a value kept aside
    // stay.
    settings->setTexts("separated-" + day(0), {QStringLiteral("Greta Probst|Hauptstr. 1")});
    settings->setTexts("separated-" + day(3), {QStringLiteral("Till Berger|Ring 2")});
    const QString keptAside = "deferred-" + day(3) + "-unlesbar-20260301-101010";
    settings->setText(keptAside, QStringLiteral("x"));

    s.start();
    EXPECT_FALSE(settings->contains("deferred-" + day(1)));
    EXPECT_FALSE(settings->contains("separated-" + day(3)));
    EXPECT_TRUE(settings->contains("deferred-" + day(0)));
    EXPECT_TRUE(settings->contains("separated-" + day(0)));
    EXPECT_TRUE(settings->contains(keptAside));
    EXPECT_EQ(s.phase().kind, Store::Phase::loading); // the keyring answers later
    ASSERT_TRUE(waitForLoads(1));

    EXPECT_EQ(s.phase(), Store::Phase(Store::Phase::ready));
    EXPECT_EQ(s.creds(), goodCredentials());
    // Sorted by creation, stable, the undated one first.
    EXPECT_EQ(ids(s.orders()), (QList<qint64>{3, 2, 4, 1}));
    EXPECT_EQ(s.products().size(), 2);
    EXPECT_EQ(s.printed(), (QSet<qint64>{2}));
    EXPECT_EQ(s.deferred(), (QSet<qint64>{4}));
    EXPECT_EQ(s.selection(), std::optional<qint64>(3));
    EXPECT_FALSE(s.isRefreshing());
    EXPECT_FALSE(s.refreshError());
    EXPECT_TRUE(s.lastLoaded());
    EXPECT_EQ(logCount(QStringLiteral("geladen: 4 Bestellungen, 2 Versandprodukte")), 1);
    QTimer* timer = WorkflowTestAccess::pollTimer(s);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), 300 * 1000);
    EXPECT_TRUE(timer->isActive());

    // A second start only reloads: the labels folder is not listed again, the timer stays.
    writeFile(QStringLiteral("labels/1.pdf"), "%PDF");
    serve({wireOrder(1), wireOrder(2)});
    s.start();
    ASSERT_TRUE(waitForLoads(2));
    EXPECT_EQ(s.printed(), (QSet<qint64>{2}));
    EXPECT_EQ(WorkflowTestAccess::pollTimer(s), timer);
}

// An order that moved between two page requests comes twice; the second page's copy is kept.
TEST_F(WorkflowTest, AnOrderRepeatedAcrossPagesLoadsOnce) {
    ASSERT_TRUE(run(Keychain::save(goodCredentials(), keychainNames())));
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(1)));
    WireOrder moved = wireOrder(2, "2026-03-01T10:00:00");
    moved.productIds = {7};
    WireOrder movedAgain = moved;
    movedAgain.productIds = {7, 8};
    fake.enqueue("GET", "/orders?pageSize=250&page=1&orderStateId=3",
                 fake::Reply::json(ordersPage({wireOrder(1, "2026-03-02T10:00:00"), moved}, 1, 2)));
    fake.enqueue(
        "GET", "/orders?pageSize=250&page=2&orderStateId=3",
        fake::Reply::json(ordersPage({movedAgain, wireOrder(3, "2026-03-03T10:00:00")}, 2, 2)));
    Store& s = make();
    s.start();
    ASSERT_TRUE(waitForLoads(1));

    EXPECT_EQ(ids(s.orders()), (QList<qint64>{2, 1, 3}));
    EXPECT_EQ(s.orders()[0].items.size(), 2);
    EXPECT_EQ(ids(s.ready()), (QList<qint64>{2, 1, 3}));
    EXPECT_EQ(logCount(QStringLiteral("geladen: 3 Bestellungen, 1 Versandprodukte")), 1);
}

TEST_F(WorkflowTest, IncompleteCredentialsAskForSetupAndFetchNothing) {
    Store& s = make();
    s.start(); // no keyring item
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(s.phase().kind, Store::Phase::needsSetup);
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_FALSE(s.isRefreshing());

    // Demo mode with the onboarding preview asks too; demo mode alone never does.
    Store& preview = make({QStringLiteral("--demo"), QStringLiteral("--onboarding")});
    preview.start();
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(preview.phase().kind, Store::Phase::needsSetup);
}

TEST_F(WorkflowTest, OrderStatesComeFromTheSetting) {
    const struct {
        const char* setting;
        const char* query;
    } cases[] = {
        {"3,,5", "&orderStateId=3&orderStateId=5"},
        {" 3,5", "&orderStateId=5"},
        // Only valid, distinct states are asked for.
        {"-1,+2", "&orderStateId=2"},
        {"3,abc,-1,4,3", "&orderStateId=3&orderStateId=4"},
        {"x", "&orderStateId=3"},
        {"", "&orderStateId=3"},
    };
    for (const auto& c : cases) {
        fake.reset();
        serve({wireOrder(1)});
        Store& s = makeSignedIn();
        settings->setText(QStringLiteral("orderStates"), QString::fromUtf8(c.setting));
        reloadAndWait();
        EXPECT_TRUE(requestTargets().contains(QStringLiteral("GET /orders?pageSize=250&page=1") +
                                              QString::fromUtf8(c.query)))
            << c.setting << ": " << requestTargets().join(", ").toStdString();
        EXPECT_EQ(s.phase().kind, Store::Phase::ready);
    }
}

// A settings list with entries that are no valid value keeps every valid one: the start takes
// them, stores the list again without the others, keeps the old value under a key of its own
// and tells the seller how many entries it left out.
TEST_F(WorkflowTest, SettingsListsAreReadEntryByEntry) {
    serve({wireOrder(1)});
    Store& s = makeSignedIn();
    const QString deferredKey = QStringLiteral("deferred-") + day(0);
    settings->setValue(deferredKey, QStringList{"1001", "abc", "1002"});
    settings->setText(QStringLiteral("orderStates"), QStringLiteral("3,abc,-1,3"));
    s.start();
    ASSERT_TRUE(waitForLoads(1));

    EXPECT_EQ(s.deferred(), (QSet<qint64>{1001, 1002}));
    EXPECT_EQ(settings->integers(deferredKey), (QList<qint64>{1001, 1002}));
    EXPECT_EQ(settings->text(QStringLiteral("orderStates")), QStringLiteral("3"));
    EXPECT_TRUE(requestTargets().contains(
        QStringLiteral("GET /orders?pageSize=250&page=1&orderStateId=3")));
    const struct {
        QString key;
        QString old;
        const char* told;
    } lists[] = {
        {deferredKey, QStringLiteral("1001,abc,1002"), "1 Eintrag war ungültig oder doppelt"},
        {QStringLiteral("orderStates"), QStringLiteral("3,abc,-1,3"),
         "3 Einträge waren ungültig oder doppelt"},
    };
    for (const auto& list : lists) {
        QStringList aside;
        for (const QString& key : settings->keys())
            if (key.startsWith(list.key + QStringLiteral("-unlesbar-"))) aside << key;
        ASSERT_EQ(aside.size(), 1) << list.key.toStdString();
        EXPECT_EQ(settings->text(aside[0]), list.old);
        EXPECT_TRUE(std::any_of(s.notices().cbegin(), s.notices().cend(), [&](const QString& n) {
            return n.startsWith(QStringLiteral("Einstellung „") + list.key + QStringLiteral("“: ") +
                                QString::fromUtf8(list.told)) &&
                   n.contains(aside[0]);
        })) << s.notices().join(u'\n').toStdString();
    }
}

TEST_F(WorkflowTest, AFailingFirstLoadPausesThenFails) {
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(3)));
    fake.answer("GET", "/orders",
                fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Kaputt","Data":[]})", 500));
    Store& s = makeSignedIn();
    QList<Store::Phase> phases;
    QObject::connect(&s, &Store::changed, [&] { phases.append(s.phase()); });
    reloadAndWait();

    ASSERT_EQ(s.phase().kind, Store::Phase::failed);
    EXPECT_FALSE(s.phase().message.isEmpty());
    EXPECT_EQ(logCount(QStringLiteral("Laden fehlgeschlagen: ") + s.phase().message), 1);
    EXPECT_FALSE(s.isRefreshing());
    EXPECT_FALSE(s.refreshError());
    EXPECT_EQ(s.products().size(), 3); // fetched before the orders failed, so they stay
}

TEST_F(WorkflowTest, AFailingRefreshKeepsTheOrdersShown) {
    serve({wireOrder(1), wireOrder(2)});
    Store& s = makeSignedIn();
    reloadAndWait();
    ASSERT_EQ(s.orders().size(), 2);

    fake.reset();
    fake.answer("GET", "/shipment/shippingproviders",
                fake::Reply::empty(503).header("Retry-After", "0"));
    reloadAndWait();
    EXPECT_EQ(s.phase().kind, Store::Phase::ready);
    ASSERT_TRUE(s.refreshError());
    EXPECT_EQ(logCount(QStringLiteral("Laden fehlgeschlagen: ") + *s.refreshError()), 1);
    EXPECT_EQ(s.orders().size(), 2);
    EXPECT_FALSE(s.isRefreshing());

    fake.reset();
    serve({wireOrder(1)});
    reloadAndWait();
    EXPECT_FALSE(s.refreshError());
    EXPECT_EQ(s.orders().size(), 1);
}

TEST_F(WorkflowTest, AReloadCancelsTheRunningLoadWhichAppliesNothing) {
    Store& s = makeSignedIn();
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(2)));
    // The first load's orders are answered once the second load has asked for its own.
    fake.enqueue("GET", "/orders",
                 fake::Reply::json(ordersPage({wireOrder(7)})).after("GET", "/orders", 2));
    fake.answer("GET", "/orders", fake::Reply::json(ordersPage({wireOrder(8), wireOrder(9)})));

    s.reload();
    // The first load waits for its orders.
    ASSERT_TRUE(spinUntil([&] { return fake.requests().size() >= 2; }));
    s.reload();
    ASSERT_TRUE(waitForLoads(2));
    // The first answer has left the service before a third load asks: had it reached the
    // store, it would have been applied by the end of that load.
    ASSERT_TRUE(spinUntil([&] { return fake.answered() >= fake.requests().size(); }));
    reloadAndWait();

    EXPECT_EQ(ids(s.orders()), (QList<qint64>{8, 9}));
    EXPECT_EQ(logCount(QStringLiteral("geladen: ")), 2);
    EXPECT_EQ(logCount(QStringLiteral("Laden fehlgeschlagen")), 0);
    EXPECT_EQ(s.phase().kind, Store::Phase::ready);
}

TEST_F(WorkflowTest, AReloadDuringThePauseEndsTheFailedLoadQuietly) {
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::empty(401));
    Store& s = makeSignedIn();
    s.setClock(std::make_shared<Clock>(1.0)); // the pause takes its real 0.8 s
    QList<Store::Phase::Kind> phases;
    QObject::connect(&s, &Store::changed, [&] { phases.append(s.phase().kind); });
    s.reload();
    ASSERT_TRUE(spinUntil([&] { return logCount(QStringLiteral("Laden fehlgeschlagen")) == 1; }));
    EXPECT_EQ(s.phase().kind, Store::Phase::loading);

    fake.reset();
    serve({wireOrder(1)});
    s.reload();
    ASSERT_TRUE(waitForLoads(2));
    spinFor(1000);
    EXPECT_EQ(s.phase().kind, Store::Phase::ready);
    EXPECT_FALSE(phases.contains(Store::Phase::failed));
    EXPECT_EQ(logCount(QStringLiteral("Laden fehlgeschlagen")), 1);
}

TEST_F(WorkflowTest, ThePollReloadsOnlyWhileTheTableIsIdle) {
    serve({wireOrder(1)});
    Store& s = makeSignedIn();
    // A load the tick starts ends within the fake's answer time; on a busy machine that can
    // take longer than a fixed pause, so wait for it when one is expected.
    const auto loadsAfterTick = [&](int expected = 0) {
        const int before = WorkflowTestAccess::loadsEnded(s);
        WorkflowTestAccess::pollTick(s);
        if (expected > 0)
            spinUntil([&] { return WorkflowTestAccess::loadsEnded(s) - before >= expected; });
        spinFor(100);
        return WorkflowTestAccess::loadsEnded(s) - before;
    };
    EXPECT_EQ(loadsAfterTick(), 0); // still loading: not ready
    reloadAndWait();
    ASSERT_EQ(s.phase().kind, Store::Phase::ready);

    s.setEditing(true);
    EXPECT_EQ(loadsAfterTick(), 0);
    s.setEditing(false);
    WorkflowTestAccess::isPrinting(s) = true;
    EXPECT_EQ(loadsAfterTick(), 0);
    WorkflowTestAccess::isPrinting(s) = false;
    EXPECT_EQ(loadsAfterTick(1), 1);

    // While a load is under way the tick does nothing either.
    fake.reset();
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(2)).delayed(300));
    fake.answer("GET", "/orders", fake::Reply::json(ordersPage({wireOrder(1)})));
    s.reload();
    ASSERT_TRUE(spinUntil([&] { return s.isRefreshing(); }));
    WorkflowTestAccess::pollTick(s);
    ASSERT_TRUE(waitForLoads(3));
    spinFor(200);
    EXPECT_EQ(fake.requests().size(), 2);
}

TEST_F(WorkflowTest, DemoModeShowsTheDemoDataAndFetchesNothing) {
    Store& s = make({QStringLiteral("--demo")});
    s.start();
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(s.phase().kind, Store::Phase::ready);
    EXPECT_EQ(ids(s.orders()), (QList<qint64>{1001, 1002, 1003, 1004}));
    EXPECT_EQ(s.products().size(), 6);
    // Later loads keep the shown orders; the demo label marks stay.
    WorkflowTestAccess::orders(s).removeFirst();
    WorkflowTestAccess::printed(s).insert(1001);
    reloadAndWait();
    EXPECT_EQ(s.orders().size(), 3);
    EXPECT_EQ(s.printed(), (QSet<qint64>{1001}));
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("bilder.json"))));
}

TEST_F(WorkflowTest, ALoadPrunesBrokenGroupsAndKeepsAShownSelection) {
    serve({wireOrder(1), wireOrder(2), wireOrder(3, "2026-03-02T10:00:00")});
    Store& s = makeSignedIn();
    WorkflowTestAccess::combined(s) = {{1, {2}}, {3, {9}}, {8, {1}}};
    s.setSelection(3);
    reloadAndWait();
    EXPECT_EQ(s.combined(), (QMap<qint64, QList<qint64>>{{1, {2}}}));
    EXPECT_EQ(s.selection(), std::optional<qint64>(3));

    // A selected member of a group is no parcel: the first ready parcel is selected.
    s.setSelection(2);
    reloadAndWait();
    EXPECT_EQ(s.selection(), std::optional<qint64>(1));
}

TEST_F(WorkflowTest, NoLoadRunsBeforeTheKeyringWasRead) {
    ASSERT_TRUE(run(Keychain::save(goodCredentials(), keychainNames())));
    serve({wireOrder(1)});
    Store& s = make();
    QList<Store::Phase::Kind> phases;
    QObject::connect(&s, &Store::changed, [&] { phases.append(s.phase().kind); });
    s.start();
    s.reload(); // the reload button while the keyring is still asked
    ASSERT_TRUE(waitForLoads(1));
    spinFor(300);
    EXPECT_EQ(WorkflowTestAccess::loadsEnded(s), 1);
    EXPECT_FALSE(phases.contains(Store::Phase::needsSetup));
    EXPECT_EQ(s.phase().kind, Store::Phase::ready);
}

TEST_F(WorkflowTest, AStoreThatGoesWhileALoadWaitsEndsItQuietly) {
    Store& s = makeSignedIn();
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(2)));
    fake.answer("GET", "/orders",
                fake::Reply::json(ordersPage({wireOrder(1)})).heldUntil(QStringLiteral("gone")));
    s.reload();
    ASSERT_TRUE(spinUntil([&] { return fake.requests().size() == 2; }));
    store.reset();
    const int answered = fake.answered();
    fake.open(QStringLiteral("gone"));
    ASSERT_TRUE(spinUntil([&] { return fake.answered() > answered; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(logCount(QStringLiteral("geladen")), 0);
    EXPECT_EQ(logCount(QStringLiteral("Laden fehlgeschlagen")), 0);
}

// A reload that brings what the store holds announces only its own progress, so that the
// views showing the orders stay as they are; a changed order announces the orders again.
TEST_F(WorkflowTest, AReloadAnnouncesOnlyWhatItChanged) {
    WireOrder second = wireOrder(2);
    serve({wireOrder(1), second});
    Store& s = makeSignedIn();
    reloadAndWait();
    ASSERT_EQ(s.orders().size(), 2);
    QCoreApplication::processEvents();

    Store::Changes seen;
    QObject::connect(&s, &Store::changed, [&](Store::Changes what) { seen |= what; });
    reloadAndWait();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen, Store::Changes(Store::Change::phase));

    fake.reset();
    second.street = QStringLiteral("Ahornallee");
    serve({wireOrder(1), second}, 3);
    seen = {};
    reloadAndWait();
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen & Store::Change::orders);
    EXPECT_TRUE(seen & Store::Change::itemData); // a third product
    EXPECT_EQ(s.orders()[1].address.street, QStringLiteral("Ahornallee"));
    EXPECT_EQ(s.products().size(), 3);
}

// A year's labels lie in the folder: the load still finds each order's own label, and a name
// that only looks like one of an order's names is not it.
TEST_F(WorkflowTest, ALoadFindsTheLabelsAmongAHundredThousandFiles) {
    ASSERT_TRUE(run(Keychain::save(goodCredentials(), keychainNames())));
    const QString labels = dataFile(QStringLiteral("labels"));
    ASSERT_TRUE(QDir().mkpath(labels));
    // Empty files: only their names count. Made and removed by the system's own calls, which
    // take a fraction of the time a hundred thousand file objects would.
    const auto touch = [&labels](const QString& name) {
        const QByteArray path = QFile::encodeName(labels + u'/' + name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << path.constData();
        ::close(fd);
    };
    for (int i = 0; i < 100000; ++i)
        touch(QString::number(500000 + i) + QStringLiteral("-00340434161094042557.pdf"));
    // 11: its own label; 12: names that only look alike; 13: the naming of earlier versions;
    // 1: nothing, although "10-…" and "100-…" begin with its digits.
    for (const char* name : {"11-S11.pdf", "112-S.pdf", "012-S.pdf", "+12-S.pdf", "12x-S.pdf",
                             "12.pdf.bak", "13.pdf", "10-S.pdf", "100-S.pdf"})
        touch(QString::fromLatin1(name));
    serve({wireOrder(1), wireOrder(11), wireOrder(12), wireOrder(13), wireOrder(500007)});
    Store& s = make();
    s.start();
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(s.orders().size(), 5);
    EXPECT_EQ(s.printed(), (QSet<qint64>{11, 13, 500007}));
    EXPECT_EQ(s.labelFile(500007),
              dataFile(QStringLiteral("labels/500007-00340434161094042557.pdf")));
    EXPECT_EQ(s.labelFile(12), std::nullopt);

    // The poll's load answers the same.
    reloadAndWait();
    EXPECT_EQ(s.printed(), (QSet<qint64>{11, 13, 500007}));
    store.reset();
    std::filesystem::remove_all(labels.toStdString());
}
