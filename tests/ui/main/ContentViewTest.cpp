// The main window's root: screens by phase and page, the keys of the packing table, fresh
// columns for a new selection, and pictures of the whole window.
#include "ui/main/ContentView.h"

#include "MainWindowTesting.h"
#include "TableParts.h"
#include "store/WorkflowFixture.h"
#include "ui/common/Placeholder.h"
#include "ui/main/GoodsColumn.h"
#include "ui/main/HeaderBar.h"
#include "ui/main/ItemRow.h"
#include "ui/main/QueueCard.h"
#include "ui/main/QueueRail.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A decision column stand-in whose line edit can take focus.
QWidget* decisionWithField(Store&) {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->addWidget(new QLineEdit(panel));
    column->addStretch(1);
    return panel;
}

// Without a selection this gives -1, so a comparison with an order's id fails as an ordinary
// expectation instead of reading an empty optional.
qint64 selected(const Store& s) {
    return s.selection().value_or(-1);
}

} // namespace

// Covers the window as it stands with its default parts: the goods column shows the selected
// order, and the rail and the decision column have fixed widths.
TEST(ContentView, ShowsThePackingTableAfterADemoLoadAndPicturesOfIt) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    EXPECT_EQ(view.screen(), QStringLiteral("orders"));
    ASSERT_NE(named<GoodsColumn>(&view, "goods"), nullptr);
    EXPECT_EQ(named<GoodsColumn>(&view, "goods")->orderId(), selected(s));
    EXPECT_EQ(named<QueueRail>(&view, "rail")->width(), QueueRail::railWidth);
    EXPECT_EQ(named(&view, "decision")->width(), ContentView::decisionWidth);
    EXPECT_TRUE(view.keysEnabled());
    mw::shoot(&view, QStringLiteral("window-1240x780"));

    view.resize(1080, 660);
    mw::settle();
    // Only the goods column gives way when the window shrinks. It gets what is left of 1080 after
    // the rail, the decision column and two separators of 1 px each.
    EXPECT_EQ(named(&view, "decision")->width(), ContentView::decisionWidth);
    EXPECT_EQ(named<GoodsColumn>(&view, "goods")->width(),
              1080 - QueueRail::railWidth - 1 - 1 - ContentView::decisionWidth);
    mw::shoot(&view, QStringLiteral("window-1080x660"));

    // Every card of the queue, selected in turn.
    for (const qint64 id : mw::railOrder(named(&view, "rail"))) {
        // The store is told directly and the view has to follow; settling first makes sure that
        // the picture shows this order and not the one before.
        s.setSelection(id);
        mw::settle();
        mw::shoot(&view, QStringLiteral("window-order-%1").arg(id));
    }
}

TEST(ContentView, ArrowKeysStepThroughTheQueueAndStopAtTheEnds) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    const QList<qint64> queue = mw::railOrder(named(&view, "rail"));
    // The steps below reach queue[2], so a shorter demo queue has to stop the test here.
    ASSERT_GE(queue.size(), 3);
    s.setSelection(queue.first());
    mw::settle();

    // The keys go to the view itself, not to a card. The selection is read right after each press
    // without settling, so the store must have taken the step by the time the key event returns.
    QTest::keyClick(&view, Qt::Key_Left); // at the start: nothing
    EXPECT_EQ(selected(s), queue[0]);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(selected(s), queue[1]);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(selected(s), queue[2]);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(selected(s), queue[1]);
    s.setSelection(queue.last());
    mw::settle();
    QTest::keyClick(&view, Qt::Key_Right); // at the end: nothing
    EXPECT_EQ(selected(s), queue.last());
}

// Each state is tried with both kinds of key, an arrow that would move the selection and a digit
// that would choose, and neither may reach the store.
TEST(ContentView, KeysAreOffWhileEditingAndOnOtherPages) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    const QList<qint64> queue = mw::railOrder(named(&view, "rail"));
    // On the first order an arrow to the right would have somewhere to go, so an unchanged
    // selection really means that the key was ignored.
    s.setSelection(queue.first());
    mw::settle();

    s.setEditing(true);
    mw::settle();
    EXPECT_FALSE(view.keysEnabled());
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_1);
    EXPECT_EQ(selected(s), queue.first());
    EXPECT_TRUE(s.chosen().isEmpty());

    // Editing ends before the page changes, so from here on the page alone has to keep the keys
    // off.
    s.setEditing(false);
    s.setPage(Store::Page::history);
    mw::settle();
    EXPECT_EQ(view.screen(), QStringLiteral("history"));
    EXPECT_FALSE(view.keysEnabled());
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_1);
    EXPECT_EQ(selected(s), queue.first());
    EXPECT_TRUE(s.chosen().isEmpty());

    s.setPage(Store::Page::packList);
    mw::settle();
    EXPECT_EQ(view.screen(), QStringLiteral("packList"));
    EXPECT_FALSE(view.keysEnabled());
}

TEST(ContentView, DigitsPickFromTheShortlistAndZeroDoesNothing) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    // A ready parcel of the queue, so that nothing blocks the pick.
    ASSERT_FALSE(s.ready().isEmpty());
    // A copy, so the id and the shortlist asked for below belong to the same order whatever the
    // picks do to the store's list.
    const Order parcel = s.ready().first();
    s.setSelection(parcel.id);
    mw::settle();
    // Read before the first pick: these are the ranks that the digits are checked against.
    const Store::Shortlist list = s.shortlist(parcel);

    // Digits count from 1 and the list from 0, so key 1 means top[0]. Zero has no entry and must
    // leave the choice empty.
    QTest::keyClick(&view, Qt::Key_0);
    EXPECT_TRUE(s.chosen().isEmpty());
    // The second entry is tried only where the shortlist has one, as its length depends on the
    // order.
    if (list.top.size() >= 2) {
        QTest::keyClick(&view, Qt::Key_2);
        EXPECT_EQ(s.chosen().value(parcel.id), list.top[1].id);
    }
    // Picked after key 2, so this also shows that a new digit replaces an earlier choice.
    QTest::keyClick(&view, Qt::Key_1);
    EXPECT_EQ(s.chosen().value(parcel.id), list.top[0].id);
    // Beyond the list: the store refuses, the choice stays.
    QTest::keyClick(&view, Qt::Key_9);
    // With nine entries or more, key 9 is a valid pick and means top[8]; with fewer, the choice
    // made by key 1 has to remain.
    EXPECT_EQ(s.chosen().value(parcel.id), list.top.size() >= 9 ? list.top[8].id : list.top[0].id);
}

TEST(ContentView, DigitsTypedIntoAFieldStayInTheField) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentViewParts parts;
    // Replaces only the decision column; the other parts keep their defaults. The view calls this
    // function with the store to make the column.
    parts.decisionColumn = decisionWithField;
    ContentView view(s, parts);
    mw::showAt(&view, QSize(1240, 780));
    // Searches below the widget named "decision", so it also shows that the replaced part was put
    // in that place.
    auto* field = named(&view, "decision")->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    const qint64 before = selected(s);
    field->setFocus();
    // Both digits would pick from the shortlist and the arrow would step through the queue if the
    // window's keys took them first. Arriving in the field, they make the text "12" and move its
    // cursor.
    QTest::keyClicks(field, QStringLiteral("12"));
    QTest::keyClick(field, Qt::Key_Left);
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    EXPECT_TRUE(s.chosen().isEmpty());
    EXPECT_EQ(selected(s), before);
}

TEST(ContentView, ANewSelectionKeepsTheColumnsAndStartsThemAtTheTop) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    // The window is only 420 high, so the columns do not fit and have something to scroll.
    mw::showAt(&view, QSize(1080, 420));
    const QList<qint64> queue = mw::railOrder(named(&view, "rail"));
    ASSERT_GE(queue.size(), 2);
    s.setSelection(queue[0]);
    mw::settle();
    // These pointers are kept across the change of selection: the test compares them later to show
    // that the same widgets were filled again and not replaced.
    auto* goods = named<GoodsColumn>(&view, "goods");
    auto* decision = named<QScrollArea>(&view, "decision");
    QScrollBar* goodsScroll = named<QScrollArea>(goods, "articles")->verticalScrollBar();
    QScrollBar* decisionScroll = decision->verticalScrollBar();
    QWidget* address = named(decision, "address");
    goodsScroll->setValue(40);
    decisionScroll->setValue(40);
    // A scroll bar cuts a value down to its maximum, so 0 here would mean that the decision column
    // fits and the checks below prove nothing.
    ASSERT_GT(decisionScroll->value(), 0);

    // A change that keeps the selection keeps where the seller scrolled to.
    s.setStatus(QStringLiteral("x"), false);
    mw::settle();
    EXPECT_GT(decisionScroll->value(), 0);

    // Selects with a click on the card, the way a seller does, so the path from the rail through
    // the store back to both columns is covered.
    QTest::mouseClick(mw::cardOf(named(&view, "rail"), queue[1]), Qt::LeftButton);
    mw::settle();
    const Order next = *s.current();
    // Has to hold before the columns are compared with this order; otherwise they would be
    // measured against the wrong one.
    ASSERT_EQ(next.id, queue[1]);
    EXPECT_EQ(named<GoodsColumn>(&view, "goods"), goods);
    EXPECT_EQ(named(&view, "decision"), decision);
    EXPECT_EQ(named(decision, "address"), address);
    EXPECT_EQ(goods->orderId(), next.id);
    // The address widget is the same as before, so its text must have been replaced: the lines of
    // the new order, joined by line breaks.
    EXPECT_EQ(table::text(decision, "address"), next.address.lines().join(u'\n'));
    EXPECT_EQ(goodsScroll->value(), 0);
    EXPECT_EQ(decisionScroll->value(), 0);
}

TEST(ContentView, WithoutAParcelTheRailStaysBesideTheEmptyPanel) {
    TempStore files;
    Store& s = files.make({QStringLiteral("--demo")});
    // Counts how often the view asks for an action bar. The factory captures it by reference, so
    // it has to outlive the view.
    int bars = 0;
    ContentViewParts parts;
    parts.actionBar = [&](Store&) {
        ++bars;
        return new QLabel(QStringLiteral("Aktionen"));
    };
    s.start();
    mw::settle();
    // Empties the store's own list directly, which tells nobody. Clearing the selection then
    // leaves no current order, and the view is made only afterwards, so it starts in the empty
    // state.
    QueueTestAccess::orders(s) = {};
    s.setSelection(std::nullopt);
    mw::settle();
    ContentView view(s, parts);
    mw::showAt(&view, QSize(1080, 660));
    EXPECT_EQ(view.screen(), QStringLiteral("orders"));
    EXPECT_TRUE(named<QueueRail>(&view, "rail")->isVisible());
    EXPECT_TRUE(named<Placeholder>(&view, "empty")->isVisible());
    EXPECT_EQ(named<QLabel>(named(&view, "empty"), "placeholderTitle")->text(),
              QStringLiteral("Keine offenen Bestellungen"));
    // The goods column and the action bar exist but are hidden, which is why named() can find them
    // while isVisible() is false.
    EXPECT_FALSE(named(&view, "goods")->isVisible());
    EXPECT_FALSE(named(&view, "actionBar")->isVisible());
    mw::shoot(&view, QStringLiteral("window-empty"));

    // "Neu laden" loads the demo orders again; a parcel brings the action bar.
    auto* reload = named<Placeholder>(&view, "empty")->findChild<QAbstractButton*>();
    ASSERT_NE(reload, nullptr);
    // The placeholder's button has to bring the orders back into the store and, through it, the
    // columns into the window that is already open.
    QTest::mouseClick(reload, Qt::LeftButton);
    mw::settle();
    EXPECT_FALSE(s.orders().isEmpty());
    EXPECT_TRUE(named(&view, "goods")->isVisible());
    EXPECT_TRUE(named(&view, "actionBar")->isVisible());
    EXPECT_EQ(bars, 1); // the action bar is made once and kept
}

TEST(ContentView, TheWizardShowsWhileSetupIsNeededOrFinishing) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentViewParts parts;
    // Counts the wizards made: the test tells a kept one from a new one by this number alone.
    int made = 0;
    parts.onboarding = [&made](Store&) {
        ++made;
        return new QLabel(QStringLiteral("Willkommen"));
    };
    ContentView view(s, parts);
    mw::showAt(&view, QSize(1080, 660));
    EXPECT_EQ(view.screen(), QStringLiteral("orders"));

    // The flag alone brings up the wizard. The phase is still ready, as checked below, so the
    // screen does not depend on the phase only.
    s.settings().setFlag(ContentView::onboardingFinishingKey, true);
    mw::settle();
    EXPECT_EQ(view.screen(), QStringLiteral("onboarding"));
    EXPECT_EQ(s.phase().kind, Store::Phase::ready);
    // Store changes while it shows keep the same wizard.
    s.reload();
    mw::settle();
    // A reload changes the store but not the screen, so no second wizard may be made; that would
    // lose what was entered in the first.
    EXPECT_EQ(made, 1);
    s.settings().setFlag(ContentView::onboardingFinishingKey, false);
    mw::settle();
    EXPECT_EQ(view.screen(), QStringLiteral("orders"));

    // Each return into the wizard makes it afresh.
    s.settings().setFlag(ContentView::onboardingFinishingKey, true);
    mw::settle();
    EXPECT_EQ(view.screen(), QStringLiteral("onboarding"));
    // Leaving and coming back does make a second one, so the new round does not start with the old
    // one's state.
    EXPECT_EQ(made, 2);
}

TEST(ContentView, WithoutCredentialsTheWizardPlaceholderShows) {
    TempStore files;
    // Made without "--demo", unlike the other stores here, so the missing credentials count.
    Store& s = files.make();
    s.reload(); // no credentials: setup is needed
    mw::settle();
    // Without this phase the screen below would say nothing about the setup, so the test stops
    // here.
    ASSERT_EQ(s.phase().kind, Store::Phase::needsSetup);
    ContentView view(s);
    mw::showAt(&view, QSize(1080, 660));
    EXPECT_EQ(view.screen(), QStringLiteral("onboarding"));
    mw::shoot(&view, QStringLiteral("window-setup-placeholder"));
}

// A suite of its own, because GoogleTest does not let TEST and TEST_F share a suite name and
// "ContentView" is already used with TEST. The fixture brings the fake service that answers the
// requests.
class ContentViewLoads : public WorkflowTest {};

TEST_F(ContentViewLoads, LoadingScreenThenFailedPanelWithRetry) {
    Store& s = makeSignedIn();
    // The providers are answered properly and only the orders fail with status 500, so it is the
    // orders request that makes the load fail.
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(wf::providers(2)));
    fake.answer("GET", "/orders", fake::Reply::json(R"({"Message":"kaputt"})", 500));
    ContentView view(s);
    mw::showAt(&view, QSize(1080, 660));
    int settingsAsked = 0;
    QObject::connect(&view, &ContentView::settingsRequested, [&] { ++settingsAsked; });
    s.reload();
    mw::settle();
    // The answer has not been worked through yet at this point, so the loading screen can be seen;
    // only the wait below runs until the phase is failed.
    EXPECT_EQ(view.screen(), QStringLiteral("loading"));
    mw::shoot(&view, QStringLiteral("window-loading"));
    ASSERT_TRUE(wf::spinUntil([&] { return s.phase().kind == Store::Phase::failed; }));
    mw::settle();
    EXPECT_EQ(view.screen(), QStringLiteral("failed"));
    // The panel must show the store's own message; the next line makes sure that the two are not
    // equal merely by both being empty.
    EXPECT_EQ(named<QLabel>(named(&view, "failed"), "placeholderText")->text(), s.phase().message);
    EXPECT_FALSE(s.phase().message.isEmpty());
    mw::shoot(&view, QStringLiteral("window-failed"));

    // The buttons have no names to look up, so they are told apart by their order: retry first,
    // settings second. Another order in the placeholder would swap the clicks below.
    QList<QAbstractButton*> buttons =
        named<Placeholder>(&view, "failed")->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    QTest::mouseClick(buttons[1], Qt::LeftButton); // "Einstellungen"
    // The view only signals the wish for the settings; opening them is up to whoever is connected.
    EXPECT_EQ(settingsAsked, 1);

    // "Erneut versuchen": this time the service answers; orders are shown.
    serve({wf::wireOrder(1), wf::wireOrder(2)});
    // Read before the click, so the wait is for the load this click starts and not for the failed
    // one, which is already counted.
    const int ended = WorkflowTestAccess::loadsEnded(s);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_TRUE(waitForLoads(ended + 1));
    mw::settle();
    EXPECT_EQ(view.screen(), QStringLiteral("orders"));

    // A later load while orders are held: the loading screen again, under the header.
    fake.enqueue(
        "GET", "/orders",
        fake::Reply::json(wf::ordersPage({wf::wireOrder(1)})).heldUntil(QStringLiteral("seen")));
    // The reply is held back until the gate "seen" opens, so the load is certain to be still
    // running when the screen is checked.
    s.reload();
    mw::settle();
    EXPECT_EQ(view.screen(), QStringLiteral("orders")); // orders are there, the phase stays ready
    fake.open(QStringLiteral("seen"));
    // Waits for the second load after the retry, so that no request is still open when the view
    // and the store go away.
    ASSERT_TRUE(waitForLoads(ended + 2));
}

// What happened to a data file reaches the seller in the window, naming the file and where
// the copy lies, until it is confirmed.
TEST(ContentView, FileNoticesShowUntilConfirmed) {
    mw::DemoStore files;
    // Has to be written before started(), which loads the data files. The entry has nothing but an
    // id and cannot be read as a journal entry, which gives the one missing entry in the notice.
    files.writeFile(QStringLiteral("journal-demo.json"), R"([{"id":1}])");
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1240, 780));
    mw::settle();

    auto* text = named<QLabel>(&view, "fileNoticesText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    // Only the start is compared, as the rest of the notice goes on to name the copy.
    EXPECT_TRUE(text->text().startsWith(QStringLiteral(
        "Journal (journal-demo.json): 1 Eintrag konnte nicht gelesen werden und fehlt")))
        << text->text().toStdString();
    // The path is checked up to the hyphen only; what follows it in the name of the copy is left
    // open.
    EXPECT_TRUE(
        text->text().contains(files.dataFile(QStringLiteral("journal-demo.json.unlesbar-"))));
    mw::shoot(&view, QStringLiteral("window-file-notice"));

    QTest::mouseClick(named<QAbstractButton>(&view, "fileNoticesConfirm"), Qt::LeftButton);
    mw::settle();
    // Confirming has to clear the notice in the store as well, not just hide the label, or the
    // next change would show it again.
    EXPECT_TRUE(s.notices().isEmpty());
    EXPECT_FALSE(text->isVisible());
}

// More notices than the band holds in a small window: each shown one is whole, a last line
// says how many follow, and "Verstanden" confirms only what was shown.
TEST(ContentView, ManyFileNoticesAreShownWholeAndTheRestFollow) {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view(s);
    mw::showAt(&view, QSize(1080, 700));
    mw::settle();
    QStringList all;
    for (int i = 1; i <= 8; ++i) {
        // Each notice has its number at both ends, so one cut short or mixed up with another
        // cannot equal the expected text. None contains a line break, so that later one line of
        // the label stands for one notice.
        all << QStringLiteral("Hinweis %1: Die Datei „karte-%1.json“ ließ sich nicht vollständig "
                              "lesen; 3 Einträge fehlen, alle anderen sind geladen. Eine Kopie "
                              "der Datei ließ sich nicht anlegen (keine Berechtigung): sie wird "
                              "vor dem nächsten Speichern beiseitegelegt. Ende %1.")
                   .arg(i);
        s.addNotice(all.last());
    }
    mw::settle();
    auto* text = named<QLabel>(&view, "fileNoticesText");
    ASSERT_NE(text, nullptr);
    mw::shoot(&view, QStringLiteral("window-file-notices-many"));
    int confirmed = 0;
    // Each round reads what the band shows, compares it with the next notices in order and
    // confirms it, until all eight have been seen.
    while (confirmed < all.size()) {
        SCOPED_TRACE(confirmed);
        ASSERT_TRUE(text->isVisible());
        // Nothing of the text is cut off below.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        const QStringList lines = text->text().split(u'\n');
        // The line that counts the rest is no notice and is taken off. With three notices and that
        // line there are 4 lines, so 3 are shown and 8 - 0 - 3 = 5 are still to come in the first
        // round.
        const qsizetype shown =
            lines.last().startsWith(QStringLiteral("Dazu ")) ? lines.size() - 1 : lines.size();
        // Stops the test if no notice is shown: `confirmed` would not grow, and the loop would
        // never end.
        ASSERT_GE(shown, 1);
        EXPECT_EQ(lines.mid(0, shown), all.mid(confirmed, shown));
        const qsizetype more = all.size() - confirmed - shown;
        // German needs its own wording for a single remaining notice. With none remaining the text
        // is built as well but not compared.
        const QString following =
            more == 1 ? QStringLiteral("Dazu 1 weiterer Hinweis; er folgt nach „Verstanden“.")
                      : QStringLiteral("Dazu %1 weitere Hinweise; sie folgen nach „Verstanden“.")
                            .arg(more);
        if (more > 0) {
            EXPECT_EQ(lines.last(), following);
        }
        // The first round has to leave some over; if all eight fitted, the count and the following
        // rounds would go untested.
        if (confirmed == 0) {
            EXPECT_GT(more, 0);
        }
        QTest::mouseClick(named<QAbstractButton>(&view, "fileNoticesConfirm"), Qt::LeftButton);
        mw::settle();
        // Grows by what was read from the label, so the next round expects the first notice that
        // has not been shown yet.
        confirmed += int(shown);
        // The store keeps them until every one was read.
        EXPECT_EQ(s.notices(), confirmed < all.size() ? all : QStringList());
    }
    EXPECT_FALSE(text->isVisible());
}
