// The packing table holding a real seller's day at the smallest window (1080 × 700): long
// names stay in their columns and end in "…", the lists end where their content does, an
// entry never locks the table, and the keyboard alone reaches every control.
#include "SellersDay.h"

#include "MainWindowTesting.h"
#include "TableParts.h"
#include "store/QueueFixture.h"
#include "support/AwaitTask.h"
#include "ui/common/PlainText.h"
#include "ui/main/ActionBar.h"
#include "ui/main/ContentView.h"
#include "ui/main/EnvelopeRow.h"
#include "ui/main/ItemRow.h"
#include "ui/main/PortoBlock.h"
#include "ui/main/QueueCard.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

const QSize smallest(1080, 700);

// The packing table with the day loaded, at the smallest window, showing one parcel.
struct Day {
    mw::DemoStore files;
    Store& s = files.started();
    ContentView view{(sellersday::fill(s), s)};

    explicit Day(qint64 parcel) {
        mw::showAt(&view, smallest);
        s.setSelection(parcel);
        mw::settle();
    }
    QWidget* decision() const { return named(&view, "decision"); }
};

// Whether `w` lies whole inside `frame` (both seen from the window).
bool inside(const QWidget* w, const QWidget* frame, const QWidget* root) {
    const QRect box(w->mapTo(root, QPoint()), w->size());
    const QRect room(frame->mapTo(root, QPoint()), frame->size());
    return room.contains(box);
}

// Whether `w` lies inside the width of `frame` (it may be scrolled out of sight below).
bool withinWidth(const QWidget* w, const QWidget* frame, const QWidget* root) {
    const int left = w->mapTo(root, QPoint()).x();
    const int frameLeft = frame->mapTo(root, QPoint()).x();
    return left >= frameLeft && left + w->width() <= frameLeft + frame->width();
}

QWidget* focused() {
    return QApplication::focusWidget();
}

} // namespace

TEST(SellersDay, PicturesAtThreeSizes) {
    Day day(sellersday::withArticles(15));
    for (const QSize size : {smallest, QSize(1366, 768), QSize(1920, 1080)}) {
        day.view.resize(size);
        for (const int articles : {1, 2, 15}) {
            day.s.setSelection(sellersday::withArticles(articles));
            mw::settle();
            mw::shoot(
                &day.view,
                QStringLiteral("day-%1x%2-%3").arg(size.width()).arg(size.height()).arg(articles));
        }
    }
}

TEST(SellersDay, TheDecisionColumnKeepsItsWidthAndShowsEveryPrice) {
    Day day(sellersday::withArticles(3));
    auto* column = qobject_cast<QScrollArea*>(day.decision());
    ASSERT_NE(column, nullptr);
    // Every product unfolded, the long names among them.
    QTest::mouseClick(named<BrandButton>(column, "moreProducts"), Qt::LeftButton);
    mw::settle();
    EXPECT_EQ(column->width(), ContentView::decisionWidth);
    EXPECT_EQ(column->widget()->width(), column->viewport()->width());
    const QList<PortoRow*> rows = table::shown<PortoRow>(column, "portoRow");
    ASSERT_GE(rows.size(), 20);
    int cut = 0;
    for (PortoRow* row : rows) {
        EXPECT_TRUE(withinWidth(row, column->viewport(), &day.view))
            << row->product().name.toStdString();
        for (const char* part : {"price", "limit"}) {
            const auto* label = named<QLabel>(row, part);
            EXPECT_TRUE(withinWidth(label, row, &day.view)) << row->product().name.toStdString();
            EXPECT_GE(label->width(), label->sizeHint().width()) << part;
        }
        auto* name = named<ElidedLabel>(row, "name");
        if (name->isElided()) {
            ++cut;
            mw::shoot(row, QStringLiteral("day-porto-row-cut"));
            EXPECT_EQ(name->toolTip(), row->product().shortName());
        }
    }
    EXPECT_GT(cut, 0); // the long names end in "…"
    mw::shoot(&day.view, QStringLiteral("day-products-unfolded"));

    // Twelve packagings stay on one line inside the column; the chosen one, the last, shows.
    auto* strip = named<PillStrip>(column, "packagingStrip");
    EXPECT_TRUE(inside(strip, column->viewport(), &day.view));
    const QList<Packaging> packagings = day.s.packagings();
    ASSERT_EQ(packagings.size(), 12);
    day.s.setPackaging(packagings.last().id, day.s.current()->ruleKey);
    mw::settle();
    QWidget* last = nullptr;
    for (auto* pill : strip->findChildren<PackagingPill*>()) {
        if (pill->packagingId() == packagings.last().id) last = pill;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(inside(last, strip->viewport(), &day.view));
    EXPECT_EQ(column->width(), ContentView::decisionWidth);
}

TEST(SellersDay, TheOrderNumberShowsWholeAndWhatGivesWayEndsInDots) {
    Day day(sellersday::withArticles(1));
    const Order parcel = *day.s.current();
    auto* number = named<ElidedLabel>(&day.view, "orderNumber");
    EXPECT_EQ(number->text(), parcel.number);
    EXPECT_FALSE(number->isElided());
    EXPECT_TRUE(inside(number, named(&day.view, "goods"), &day.view));
    // The amounts and the date give way at 1080 px, each with its whole text as tooltip.
    for (const char* part : {"amounts", "date"}) {
        auto* label = named<ElidedLabel>(&day.view, part);
        mw::shoot(&day.view, QStringLiteral("day-meta-row"));
        ASSERT_TRUE(label->isElided()) << part;
        EXPECT_EQ(label->toolTip(), label->text()) << part;
    }
}

TEST(SellersDay, TheArticleListEndsAtItsLastArticle) {
    Day day(sellersday::withArticles(15));
    auto* area = named<QScrollArea>(&day.view, "articles");
    const QList<ItemRow*> rows = table::shown<ItemRow>(area->widget(), "itemRow");
    ASSERT_EQ(rows.size(), 15);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    mw::settle();
    const int lastBottom =
        rows.last()->mapTo(area->viewport(), QPoint(0, rows.last()->height())).y();
    // At the end of the range the last article sits at the bottom, above the list's padding.
    EXPECT_LE(lastBottom, area->viewport()->height());
    EXPECT_GE(lastBottom, area->viewport()->height() - 24 - 2);
    mw::shoot(&day.view, QStringLiteral("day-articles-end"));
}

TEST(SellersDay, EscapeOrAClickElsewhereEndsTheMissingDataEntry) {
    Day day(sellersday::withArticles(15));
    auto* entry = table::shown<QLineEdit>(day.decision(), "entry").value(0);
    ASSERT_NE(entry, nullptr);
    const qint64 parcel = day.s.current()->id;

    // Escape gives up the entry and the table answers its keys again.
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(day.s.isEditing());
    QTest::keyClicks(entry, QStringLiteral("12"));
    QTest::keyClick(entry, Qt::Key_Escape);
    mw::settle();
    EXPECT_FALSE(day.s.isEditing());
    EXPECT_FALSE(entry->hasFocus());
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(day.view.keysEnabled());

    // A click anywhere else (here a product row) ends the editing and acts.
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(day.s.isEditing());
    PortoRow* row = table::shown<PortoRow>(day.decision(), "portoRow").value(1);
    ASSERT_NE(row, nullptr);
    const QString product = row->product().id;
    QTest::mouseClick(row, Qt::LeftButton);
    mw::settle();
    EXPECT_FALSE(day.s.isEditing());
    EXPECT_EQ(day.s.chosen().value(parcel), product);

    // So does a click on the blank article list; then → steps on.
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(day.s.isEditing());
    QTest::mouseClick(named<QScrollArea>(&day.view, "articles")->viewport(), Qt::LeftButton);
    mw::settle();
    EXPECT_FALSE(day.s.isEditing());
    QTest::keyClick(&day.view, Qt::Key_Right);
    EXPECT_NE(day.s.selection(), std::optional<qint64>(parcel));
}

TEST(SellersDay, TabReachesEveryControlAndReturnActsLikeAClick) {
    // A parcel with further orders to the same recipient: the combine banner shows.
    const qint64 parcel = sellersday::withArticles(3);
    Day day(parcel);
    ASSERT_TRUE(table::shows(&day.view, "combine"));
    ASSERT_FALSE(day.s.shortlist(*day.s.current()).rest.isEmpty());
    QTest::mouseClick(named<BrandButton>(day.decision(), "moreProducts"), Qt::LeftButton);
    mw::settle();
    day.s.setStatus(QStringLiteral("Etwas ging schief"), true);
    mw::settle();

    QList<QWidget*> reached;
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(focused() ? focused() : &day.view, Qt::Key_Tab);
        if (reached.contains(focused())) break;
        reached << focused();
    }
    QStringList names;
    for (QWidget* w : std::as_const(reached))
        names << w->objectName();
    for (const char* wanted :
         {"ordersTab", "packListTab", "historyTab", "reload", "settingsButton", "queueCard",
          "combine", "keepApart", "articles", "editAddress", "packaging", "portoRow",
          "moreProducts", "closeBanner", "moreActions", "later"}) {
        EXPECT_TRUE(names.contains(QString::fromLatin1(wanted))) << wanted;
    }
    EXPECT_EQ(names.count(QStringLiteral("packaging")), 12);
    EXPECT_EQ(names.count(QStringLiteral("portoRow")),
              table::shown<PortoRow>(day.decision(), "portoRow").size());
    // The entry's field itself is a stop too.
    EXPECT_TRUE(std::any_of(reached.cbegin(), reached.cend(),
                            [](QWidget* w) { return w->objectName() == QStringLiteral("entry"); }));

    // Return on a focused control does what its click does, and buys nothing.
    const auto focusOn = [&](QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        mw::settle();
        ASSERT_TRUE(w->hasFocus());
    };
    auto* pill = table::shown<PackagingPill>(day.decision(), "packaging").value(5);
    focusOn(pill);
    // The focus mark: the dark accent at the pill's edge.
    EXPECT_TRUE(
        mw::near(pill->grab().toImage().pixelColor(pill->width() / 2, 0), Brand::honeyInk, 40));
    QTest::keyClick(pill, Qt::Key_Return);
    mw::settle();
    EXPECT_EQ(day.s.packaging(*day.s.current())->id, pill->packagingId());

    PortoRow* row = table::shown<PortoRow>(day.decision(), "portoRow").last();
    const QString product = row->product().id;
    focusOn(row);
    QTest::keyClick(row, Qt::Key_Return);
    mw::settle();
    EXPECT_EQ(day.s.chosen().value(parcel), product);
    EXPECT_FALSE(day.s.isPrinting());

    // The menu opens from the keyboard with its first row waiting; the arrows walk the rows.
    auto* bar = named<ActionBar>(&day.view, "actionBar");
    focusOn(named(bar, "moreActions"));
    QTest::keyClick(named(bar, "moreActions"), Qt::Key_Return);
    mw::settle();
    QWidget* menu = mw::openMenu(bar);
    ASSERT_NE(menu, nullptr);
    QWidget* first = focused();
    ASSERT_TRUE(menu->isAncestorOf(first));
    QTest::keyClick(first, Qt::Key_Down);
    EXPECT_NE(focused(), first);
    EXPECT_TRUE(menu->isAncestorOf(focused()));
    for (auto* row : menu->findChildren<BrandButton*>()) {
        EXPECT_GE(row->width(), row->sizeHint().width()) << row->text().toStdString();
    }
    QTest::keyClick(focused(), Qt::Key_Escape);
    mw::settle();

    // The address form: Return on the button opens it with the cursor in its first field,
    // Escape cancels, Return in a field saves (unchanged: it closes).
    auto* edit = named<BrandButton>(day.decision(), "editAddress");
    focusOn(edit);
    QTest::keyClick(edit, Qt::Key_Return);
    mw::settle();
    ASSERT_TRUE(day.s.isEditing());
    ASSERT_NE(qobject_cast<QLineEdit*>(focused()), nullptr);
    QTest::keyClick(focused(), Qt::Key_Escape);
    mw::settle();
    EXPECT_FALSE(day.s.isEditing());
    QTest::keyClick(edit, Qt::Key_Return);
    mw::settle();
    ASSERT_TRUE(day.s.isEditing());
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(test_support::spinUntil([&] { return !day.s.isEditing(); }));

    // "Später" by Return steps on without printing.
    QWidget* later = named(bar, "later");
    focusOn(later);
    QTest::keyClick(later, Qt::Key_Return);
    mw::settle();
    EXPECT_NE(day.s.selection(), std::optional<qint64>(parcel));
    EXPECT_FALSE(day.s.isPrinting());
    EXPECT_TRUE(day.s.journal().isEmpty());
}

TEST(SellersDay, PageKeysScrollTheColumnWithTheFocus) {
    Day day(sellersday::withArticles(15));
    auto* area = named<QScrollArea>(&day.view, "articles");
    area->setFocus(Qt::TabFocusReason);
    QTest::keyClick(area, Qt::Key_PageDown);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    QTest::keyClick(area, Qt::Key_PageUp);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);

    auto* column = qobject_cast<QScrollArea*>(day.decision());
    PortoRow* row = table::shown<PortoRow>(column, "portoRow").first();
    row->setFocus(Qt::TabFocusReason);
    const int before = column->verticalScrollBar()->value();
    QTest::keyClick(row, Qt::Key_PageDown);
    EXPECT_GT(column->verticalScrollBar()->value(), before);
}

TEST(SellersDay, TheLongStatusEndsInDotsWithTheWholeTextAsTooltip) {
    Day day(sellersday::withArticles(1));
    const QString status = QStringLiteral(
        "Anna-Katharina Friederike Müller-Lüdenscheidt-7: Label gekauft und gedruckt, Billbee "
        "auf „versendet“ gesetzt, Sendungsnummer 00340434161094042557");
    day.s.setStatus(status, false);
    mw::settle();
    auto* line = named<ElidedLabel>(&day.view, "status");
    mw::shoot(named(&day.view, "actionBar"), QStringLiteral("day-status"));
    EXPECT_EQ(line->text(), status);
    EXPECT_TRUE(line->isElided());
    EXPECT_EQ(line->toolTip(), status);
    EXPECT_TRUE(inside(named(&day.view, "mainButton"), &day.view, &day.view));
}

TEST(SellersDay, TheRailFollowsACardThatACorrectedAddressMoves) {
    Day day(sellersday::firstId + 200);
    // The parcel's address lacks its town: it waits under "Braucht deine Hilfe" at the top.
    const qint64 parcel = sellersday::firstId + 200;
    auto& orders = QueueTestAccess::orders(day.s);
    const auto at =
        std::find_if(orders.begin(), orders.end(), [&](const Order& o) { return o.id == parcel; });
    const QString city = at->address.city;
    at->address.city.clear();
    QueueTestAccess::announce(day.s, Store::Change::orders);
    mw::settle();
    auto* rail = qobject_cast<QScrollArea*>(named(&day.view, "rail"));
    ASSERT_TRUE(inside(mw::cardOf(rail, parcel), rail->viewport(), &day.view));
    // Corrected, it moves down among the ready ones; the rail follows it.
    at->address.city = city;
    QueueTestAccess::announce(day.s, Store::Change::orders);
    mw::settle();
    EXPECT_TRUE(inside(mw::cardOf(rail, parcel), rail->viewport(), &day.view));
}

TEST(SellersDay, NoKeyOfTheTableActsBehindTheWizard) {
    Day day(sellersday::firstId);
    day.s.settings().set(SettingsKeys::onboardingFinishing, true);
    mw::settle();
    ASSERT_EQ(day.view.screen(), QStringLiteral("onboarding"));
    EXPECT_FALSE(day.view.keysEnabled());
    QTest::keyClick(&day.view, Qt::Key_Right);
    QTest::keyClick(&day.view, Qt::Key_2);
    QTest::keyClick(&day.view, Qt::Key_Return);
    EXPECT_EQ(day.s.selection(), std::optional<qint64>(sellersday::firstId));
    EXPECT_TRUE(day.s.chosen().isEmpty());
    EXPECT_FALSE(day.s.isPrinting());
    day.s.settings().set(SettingsKeys::onboardingFinishing, false);
    mw::settle();
    EXPECT_TRUE(day.view.keysEnabled());
}
