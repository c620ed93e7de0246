// The packing table holding a real seller's day at the smallest window (1080 × 700): long
// names stay in their columns and end in "…", the lists end where their content does, an
// entry never locks the table, and the keyboard alone reaches every control.
#include "SellersDay.h"

#include "MainWindowTesting.h"
#include "TableParts.h"
#include "store/QueueFixture.h"
#include "support/AwaitTask.h"
#include "ui/common/PackPills.h"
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
#include <functional>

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
    // The date keeps its time whole at every size; at 1080 px the amounts give way by whole
    // fields ("51,80 € · …"), with the whole text as tooltip.
    for (const QSize size : {smallest, QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        day.view.resize(size);
        mw::settle();
        mw::shoot(named(&day.view, "goods"),
                  QStringLiteral("day-meta-row-%1x%2").arg(size.width()).arg(size.height()));
        auto* date = named<ElidedLabel>(&day.view, "date");
        EXPECT_EQ(date->text(), parcel.dateText());
        EXPECT_TRUE(date->text().endsWith(QStringLiteral(" Uhr")));
        EXPECT_FALSE(date->isElided());
        EXPECT_TRUE(inside(date, named(&day.view, "goods"), &day.view));
        EXPECT_FALSE(number->isElided());
        auto* amounts = named<ElidedLabel>(&day.view, "amounts");
        if (size == smallest) {
            ASSERT_TRUE(amounts->isElided());
            EXPECT_EQ(amounts->toolTip(), amounts->text());
        }
        if (amounts->isElided()) {
            const QString shown = amounts->shownText();
            ASSERT_TRUE(shown.endsWith(u'…'));
            const QString kept = shown.chopped(1);
            EXPECT_TRUE(kept.isEmpty() ||
                        (kept.endsWith(QStringLiteral(" · ")) && amounts->text().startsWith(kept)))
                << shown.toStdString();
        }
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

namespace {

// Whether a label shows its whole text: as tall as its text needs and, unless it wraps, as
// wide.
bool whole(const QLabel* label) {
    const int needed =
        label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    return label->height() >= needed &&
           (label->wordWrap() || label->width() >= label->sizeHint().width());
}

// Whether a pill one line tall draws its whole value on that line. The value's letters are in
// the page colour on the ink pill; broken at a hyphen ("Emilia-" above a cut-off "Sophie"),
// the rightmost of them stands far from the right padding.
bool drawnOnOneLine(AttributePill* pill, QWidget* window) {
    // Taken from the window's picture, as the seller sees it (a pill drawn alone can come out
    // differently).
    const QImage picture =
        window->grab().toImage().copy(QRect(pill->mapTo(window, QPoint()), pill->size()));
    // Along the middle of the line only: beyond the rounded corners lies the column's page
    // colour.
    int rightmost = 0;
    for (int y = picture.height() / 2 - 3; y <= picture.height() / 2 + 3; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (mw::near(picture.pixelColor(x, y), Brand::page, 60))
                rightmost = std::max(rightmost, x);
        }
    }
    const qreal padding = 0.7 * ItemRow::pillSize(ItemRow::stackedAbove);
    return rightmost > pill->width() - padding - 8;
}

// The parcel `id` changed in place and the views told.
void change(Store& s, qint64 id, const std::function<void(Order&)>& edit) {
    auto& orders = QueueTestAccess::orders(s);
    const auto at =
        std::find_if(orders.begin(), orders.end(), [&](const Order& o) { return o.id == id; });
    ASSERT_NE(at, orders.end());
    edit(*at);
    QueueTestAccess::announce(s, Store::Change::orders);
    mw::settle();
}

} // namespace

// A decision column crowded by a missing address (five "… fehlt" lines) or by a very long name
// and street: the product rows keep the height their prices and limits need ("1,80 €", "bis
// 1000 g"), and the attribute pills beside them stay whole, "NAME Emilia-Sophie" on its one line.
TEST(SellersDay, CrowdedColumnsCutNoPriceAndNoPill) {
    const qint64 bare = sellersday::firstId + 32;
    const qint64 lengthy = sellersday::firstId + 33;
    Day day(bare);
    change(day.s, bare, [](Order& o) { o.address = AddressFields{}; });
    change(day.s, lengthy, [](Order& o) {
        o.address.firstName = QStringLiteral("Anna-Katharina Friederike Mechthild Johanna");
        o.address.lastName = QStringLiteral("von Müller-Lüdenscheidt-Hohenzollern-Sigmaringen");
        o.address.street = QStringLiteral("Oberer Kirchsteig an der alten Stadtmauer hinter dem "
                                          "Brauhaus zum Goldenen Hirschen");
    });
    auto* column = qobject_cast<QScrollArea*>(day.decision());
    ASSERT_NE(column, nullptr);
    for (const QSize size : {smallest, QSize(1366, 768), QSize(1920, 1080)}) {
        day.view.resize(size);
        for (const qint64 parcel : {bare, lengthy}) {
            day.s.setSelection(parcel);
            mw::settle();
            auto* more = named<BrandButton>(column, "moreProducts");
            if (more->isVisible() && more->text().startsWith(QStringLiteral("Weitere"))) {
                QTest::mouseClick(more, Qt::LeftButton);
                mw::settle();
            }
            const QString where = QStringLiteral("%1x%2 #%3")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(parcel - sellersday::firstId);
            mw::shoot(&day.view, QStringLiteral("day-crowded-") + where.split(u' ').join(u'-'));
            const QList<PortoRow*> rows = table::shown<PortoRow>(column, "portoRow");
            ASSERT_GE(rows.size(), 10) << where.toStdString();
            for (PortoRow* row : rows) {
                EXPECT_GE(row->height(), row->sizeHint().height()) << where.toStdString();
                for (const char* part : {"price", "limit", "name"}) {
                    const auto* label = named<QLabel>(row, part);
                    EXPECT_GE(label->height(), label->sizeHint().height())
                        << where.toStdString() << " " << part << " " << label->text().toStdString();
                }
            }
            QList<QLabel*> wrapping = named(column, "reasonList")->findChildren<QLabel*>();
            wrapping << named<QLabel>(column, "address") << named<QLabel>(column, "envelopeInfo");
            for (const QLabel* label : std::as_const(wrapping)) {
                if (!label->isVisibleTo(column)) continue;
                EXPECT_TRUE(whole(label))
                    << where.toStdString() << " " << label->text().toStdString();
            }
            for (AttributePill* pill : named(&day.view, "goods")->findChildren<AttributePill*>()) {
                if (!pill->isVisibleTo(&day.view)) continue;
                EXPECT_GE(pill->height(), pill->heightForWidth(pill->width()))
                    << where.toStdString() << " " << pill->attribute().toStdString();
                // With the room for its whole text, a pill stays on one line and draws its
                // text there.
                if (pill->width() >= pill->sizeHint().width()) {
                    EXPECT_EQ(pill->height(), pill->sizeHint().height())
                        << where.toStdString() << " " << pill->attribute().toStdString();
                    if (!pill->parts().muted &&
                        inside(pill, named<QScrollArea>(&day.view, "articles")->viewport(),
                               &day.view)) {
                        EXPECT_TRUE(drawnOnOneLine(pill, &day.view))
                            << where.toStdString() << " " << pill->attribute().toStdString();
                    }
                }
            }
        }
    }
}

// Where the focus lands after the keyboard acted: it stays usable and in view.
TEST(SellersDay, TheFocusLandsWhereTheSellerCanSeeAndUseIt) {
    Day day(sellersday::withArticles(3));
    auto* column = qobject_cast<QScrollArea*>(day.decision());
    ASSERT_NE(column, nullptr);
    const auto shows = [&](const QWidget* w) { return inside(w, column->viewport(), &day.view); };

    // "Weitere" unfolded by Space: the focus steps onto the first new row, so Tab walks the
    // new rows before it reaches the button below them.
    auto* more = named<BrandButton>(column, "moreProducts");
    const qsizetype folded = table::shown<PortoRow>(column, "portoRow").size();
    more->setFocus(Qt::TabFocusReason);
    QTest::keyClick(more, Qt::Key_Space);
    mw::settle();
    const QList<PortoRow*> rows = table::shown<PortoRow>(column, "portoRow");
    ASSERT_GT(rows.size(), folded);
    EXPECT_EQ(focused(), rows[folded]);

    // Space on an unfolded product picks it; the list reorders and the ring stays on it.
    PortoRow* pick = rows.last();
    const QString product = pick->product().id;
    pick->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pick, Qt::Key_Space);
    mw::settle();
    ASSERT_EQ(day.s.chosen().value(day.s.current()->id), product);
    auto* ringed = qobject_cast<PortoRow*>(focused());
    ASSERT_NE(ringed, nullptr);
    EXPECT_EQ(ringed->product().id, product);
    EXPECT_TRUE(shows(ringed));

    // The address form opened from its button, low in a scrolled column: its first field
    // shows; Escape hands the focus back to the button.
    auto* edit = named<BrandButton>(column, "editAddress");
    column->verticalScrollBar()->setValue(edit->mapTo(column->widget(), QPoint()).y());
    mw::settle();
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Return);
    mw::settle();
    auto* field = qobject_cast<QLineEdit*>(focused());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(shows(field));
    QTest::keyClick(field, Qt::Key_Escape);
    mw::settle();
    EXPECT_FALSE(day.s.isEditing());
    EXPECT_EQ(focused(), edit);

    // Tab through all twelve packagings and on: the parcel's packaging shows again.
    auto* strip = named<PillStrip>(column, "packagingStrip");
    const QList<PackagingPill*> pills = table::shown<PackagingPill>(column, "packaging");
    ASSERT_EQ(pills.size(), 12);
    day.s.setPackaging(pills[1]->packagingId(), day.s.current()->ruleKey);
    mw::settle();
    pills.first()->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 12; ++step)
        QTest::keyClick(focused(), Qt::Key_Tab);
    mw::settle();
    EXPECT_FALSE(pills.contains(focused()));
    EXPECT_TRUE(inside(pills[1], strip->viewport(), &day.view));
}

// The rail keeps the selected card whole in view when the window shrinks, and the first card
// of a group shows under its whole header.
TEST(SellersDay, TheRailKeepsTheSelectedCardInViewAcrossAResize) {
    Day day(sellersday::firstId);
    day.view.resize(1366, 768);
    mw::settle();
    auto* rail = qobject_cast<QScrollArea*>(named(&day.view, "rail"));
    const QList<QueueCard*> cards = mw::railCards(rail);
    ASSERT_GT(cards.size(), 20);
    day.s.setSelection(cards.last()->order().id);
    mw::settle();
    day.view.resize(smallest);
    mw::settle();
    EXPECT_TRUE(inside(cards.last(), rail->viewport(), &day.view));

    // Back to the top group's first card by the arrow keys: its header shows whole above it.
    const auto at =
        std::find_if(cards.begin(), cards.end(), [](QueueCard* c) { return !c->isHidden(); });
    QWidget* header = nullptr;
    for (const char* group : {"needsHelpGroup", "readyGroup"})
        if (!header && named(rail, group)->isVisibleTo(rail)) header = named(rail, group);
    ASSERT_NE(header, nullptr);
    day.s.setSelection((*at)->order().id);
    mw::settle();
    EXPECT_TRUE(inside(*at, rail->viewport(), &day.view));
    EXPECT_TRUE(inside(header, rail->viewport(), &day.view));
    day.view.resize(1366, 768);
    mw::settle();
    day.view.resize(smallest);
    mw::settle();
    EXPECT_TRUE(inside(header, rail->viewport(), &day.view));
    mw::shoot(&day.view, QStringLiteral("day-rail-after-resize"));
    // The articles laid out again for the smaller window: "NAME Emilia-Sophie" and the other
    // one-line pills still draw their whole value on their line.
    int oneLine = 0;
    for (AttributePill* pill : named(&day.view, "goods")->findChildren<AttributePill*>()) {
        if (!pill->isVisibleTo(&day.view) || pill->parts().muted ||
            pill->height() != pill->sizeHint().height() ||
            !inside(pill, named<QScrollArea>(&day.view, "articles")->viewport(), &day.view))
            continue;
        ++oneLine;
        EXPECT_TRUE(drawnOnOneLine(pill, &day.view)) << pill->attribute().toStdString();
    }
    EXPECT_GT(oneLine, 0);
}
