// The goods column: meta row, article rows with their sizes and layouts, notes.
#include "ui/main/GoodsColumn.h"

#include "MainWindowTesting.h"
#include "ui/common/Lines.h"
#include "ui/common/PackPills.h"
#include "ui/common/QtyBadge.h"
#include "ui/common/Thumb.h"
#include "ui/main/ItemRow.h"
#include "ui/main/Quote.h"
#include "ui/main/SkuTag.h"
#include "ui/theme/Brand.h"
#include "ui/theme/Pill.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

using queuetest::item;
using queuetest::parcel;

namespace {

// The tests build a parcel, let a GoodsColumn show it in a real window and then read the child
// widgets back by object name, comparing texts, fonts, colours and geometry. The first three tests
// need no window: they call the static functions for picture size, amounts and shop badge
// directly. The others go through ShownColumn, which fills and selects in the store before the
// column gets the parcel. After each later change, mw::settle() has to run before widgets are
// read, since layout and store updates arrive through it.
OrderItem article(qint64 id, const QString& title, const QString& sku = {}, QStringList attrs = {},
                  bool picture = true) {
    OrderItem i = item(sku);
    i.id = id;
    i.title = title;
    i.attrs = std::move(attrs);
    // The id is part of the address, so articles with different ids have different pictures. With
    // picture set to false no address is added, which the test of the hidden thumbnail relies on.
    if (picture) i.inlineImage = QUrl(QStringLiteral("http://127.0.0.1:9/bild-%1.jpg").arg(id));
    return i;
}

// A store holding the parcel, selected, and a column for it in a window of the given size.
struct ShownColumn {
    // The order is written straight into the store's list and selected before the column exists,
    // so the column starts on a store that already knows the parcel. showParcel() then hands it
    // over explicitly, with no banner.
    ShownColumn(Order o, QSize size) {
        Store& s = files.make();
        QueueTestAccess::orders(s) = {o};
        s.setSelection(o.id);
        column = std::make_unique<GoodsColumn>(s);
        column->showParcel(o, nullptr);
        mw::showAt(column.get(), size);
    }
    Store& store() { return *files.store; }
    TempStore files;
    // Declared after files so that it is destroyed first: the column works on the store that files
    // holds and must not outlive it.
    std::unique_ptr<GoodsColumn> column;
};

// The height of the article area when the column is `height` px high.
int areaHeightFor(ShownColumn& shown) {
    // The viewport is measured, not the scroll area, because it leaves out frame and scroll bars
    // and so is the room the rows really have.
    return shown.column->findChild<QScrollArea*>(QStringLiteral("articles"))->viewport()->height();
}

// The article rows from top to bottom.
QList<ItemRow*> rowsOf(const GoodsColumn& column) {
    // findChildren() follows the object tree, not the screen, hence the sort. y() is relative to
    // the parent widget, so the order only means something for rows in one container that has been
    // laid out.
    QList<ItemRow*> rows = column.findChildren<ItemRow*>();
    std::sort(rows.begin(), rows.end(),
              [](const ItemRow* a, const ItemRow* b) { return a->y() < b->y(); });
    return rows;
}

// Reads the edge the thumbnail was given, not its width on screen, so it also works for a row
// whose thumbnail is hidden.
int edgeOf(const ItemRow* row) {
    return named<Thumb>(row, "thumb")->edge();
}

} // namespace

TEST(GoodsColumn, ThumbnailEdgeFollowsTheAreaAndTheNumberOfArticles) {
    struct Case {
        int count;
        int height;
        int edge;
    };
    // A single article's picture grows pixel for pixel with the area: from 465 to 500 the height
    // gains 35, and so does the edge, from 200 to 235. It stops at 330 for a height of 800 and
    // does not drop below 132 at 380. Two articles get a smaller picture, 180 at 600, and three
    // stay at 132 even at 900. A count of zero also gives 132.
    for (const Case& c : QList<Case>{{1, 500, 235},
                                     {1, 380, 132},
                                     {1, 800, 330},
                                     {1, 465, 200},
                                     {2, 600, 180},
                                     {2, 450, 132},
                                     {3, 900, 132},
                                     {0, 900, 132}}) {
        EXPECT_EQ(GoodsColumn::thumbEdge(c.count, c.height), c.edge) << c.count << " " << c.height;
    }
}

TEST(GoodsColumn, AmountLineJoinsTotalShippingAndNumber) {
    Order o = parcel(1024, {});
    o.number = QStringLiteral("1024");
    o.total = 49.9;
    o.shippingPaid = 4.9;
    o.currency = QStringLiteral("EUR");
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 € · Versand 4,90 € · 1024"));
    // An empty currency is written as euro, so the line must come out the same as before.
    o.currency.clear();
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 € · Versand 4,90 € · 1024"));
    o.currency = QStringLiteral("CHF");
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 CHF · Versand 4,90 CHF · 1024"));
    // Zero and unset differ: a shipping price of 0 reads "gratis", while an unset one further down
    // drops its part together with the separator.
    o.shippingPaid = 0;
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 CHF · Versand gratis · 1024"));
    o.number.clear(); // no number: nothing dangles at the end
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 CHF · Versand gratis"));
    o.number = QStringLiteral("1024");
    o.shippingPaid.reset();
    o.total.reset();
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("1024"));
    // Amounts are rounded to two decimals, so -3.456 becomes -3,46, and large ones get no
    // thousands separator.
    EXPECT_EQ(GoodsColumn::amountText(-3.456, QStringLiteral("EUR")), QStringLiteral("-3,46 €"));
    EXPECT_EQ(GoodsColumn::amountText(1234567.5, QString()), QStringLiteral("1234567,50 €"));
}

TEST(GoodsColumn, ShopBadgeTakesThePlatformsColour) {
    struct Case {
        QString platform;
        QColor tone;
    };
    // The platform is recognised inside a longer text and regardless of case, as "AMAZON.de"
    // shows. When two names occur, as in "Etsy via eBay", Etsy's colour wins. An empty platform
    // gets the soft ink.
    for (const Case& c : QList<Case>{{"Etsy Shop", Brand::alert},
                                     {"AMAZON.de", Brand::honeyInk},
                                     {"shopify", Brand::ok},
                                     {"eBay", Brand::ink},
                                     {"", Brand::inkSoft},
                                     {"Etsy via eBay", Brand::alert}}) {
        EXPECT_EQ(ShopBadge::tone(c.platform), c.tone) << c.platform.toStdString();
    }
    Order o;
    EXPECT_EQ(ShopBadge::text(o), QStringLiteral("Shop unbekannt"));
    o.shop = QStringLiteral("Kleine Werkstatt");
    EXPECT_EQ(ShopBadge::text(o), QStringLiteral("Kleine Werkstatt"));
}

TEST(GoodsColumn, OneArticleInATallAreaIsStackedWithLargeType) {
    Order o = parcel(7, {article(0, QStringLiteral("Lesezeichen | Leder | handgenäht"),
                                 QStringLiteral("LZ-7"), {QStringLiteral("Farbe: Cognac")})});
    // The markup in the note is deliberate: the label has to show the tags as typed instead of
    // rendering them.
    o.notes = {QStringLiteral("Bitte <b>nicht</b> knicken")};
    // Counted back from the current time, so the expected age of eight days holds whenever the
    // test runs.
    o.created = QDateTime::currentDateTime().addDays(-8);
    ShownColumn shown(o, QSize(700, 900));
    GoodsColumn& column = *shown.column;
    ASSERT_EQ(rowsOf(column).size(), 1);
    ItemRow* row = rowsOf(column).first();
    auto* thumb = named<Thumb>(row, "thumb");
    auto* title = named<QLabel>(row, "title");
    // The expected edge is computed from the measured area, because the meta row and the note take
    // an amount of the 900 px that the test does not fix.
    EXPECT_EQ(thumb->edge(), GoodsColumn::thumbEdge(1, areaHeightFor(shown)));
    EXPECT_GT(thumb->edge(), ItemRow::stackedAbove);
    // The title is split at the bars: the first part is the headline, the other two become the
    // keywords, joined by a middle dot.
    EXPECT_EQ(title->text(), QStringLiteral("Lesezeichen"));
    EXPECT_EQ(title->font().pixelSize(), 27);
    EXPECT_EQ(named<QtyBadge>(row, "quantity")->shown(), QStringLiteral("1×"));
    EXPECT_EQ(named<QLabel>(row, "keywords")->text(), QStringLiteral("Leder · handgenäht"));
    EXPECT_EQ(named<QLabel>(named(row, "sku"), "skuNumber")->text(), QStringLiteral("LZ-7"));
    EXPECT_EQ(thumb->width(), thumb->edge());
    // Stacked: headline above the picture above the details.
    EXPECT_LT(named(row, "headline")->geometry().bottom(), thumb->geometry().top());
    EXPECT_LT(thumb->geometry().bottom(), named(row, "details")->geometry().top());
    // The note, as plain text, in the alert colour.
    const QList<QLabel*> notes = column.findChildren<QLabel*>(QStringLiteral("note"));
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.first()->textFormat(), Qt::PlainText);
    EXPECT_EQ(notes.first()->text(), QStringLiteral("Bitte <b>nicht</b> knicken"));
    // Eight days old: the age in the alert colour.
    auto* age = named<QLabel>(&column, "age");
    EXPECT_EQ(age->text(), QStringLiteral("vor 8 Tagen"));
    EXPECT_EQ(age->palette().color(QPalette::WindowText), Brand::alert);
    EXPECT_EQ(named<ShopBadge>(&column, "shop")->pill()->text(), QStringLiteral("Shop unbekannt"));
    mw::shoot(&column, QStringLiteral("goods-one-stacked"));

    // A shorter window makes the picture smaller and the row side by side.
    column.resize(700, 420);
    mw::settle();
    // thumb and title are the pointers fetched before the resize, so this also shows that the row
    // rearranges its widgets in place instead of building new ones.
    EXPECT_EQ(thumb->edge(), 132);
    EXPECT_EQ(title->font().pixelSize(), 21);
    EXPECT_LT(thumb->geometry().right(), named(row, "headline")->geometry().left());
    mw::shoot(&column, QStringLiteral("goods-one-side-by-side"));
}

TEST(GoodsColumn, SeveralArticlesHaveSeparatorsBetweenAndNoPictureWithoutAnAddress) {
    Order o = parcel(8, {article(0, QStringLiteral("Tasse"), QStringLiteral("T-1")),
                         article(1, QStringLiteral("Untersetzer"), {}, {}, false),
                         article(2, QStringLiteral("Kerze"))});
    o.items[1].qty = 2;
    ShownColumn shown(o, QSize(700, 700));
    GoodsColumn& column = *shown.column;
    const QList<ItemRow*> rows = rowsOf(column);
    ASSERT_EQ(rows.size(), 3);
    auto* articles = named<QScrollArea>(&column, "articles");
    // Lines stand only between rows: three articles need two.
    EXPECT_EQ(articles->widget()->findChildren<HLine*>().size(), 2);
    // The row without a picture is included: its thumbnail is hidden but still carries the edge of
    // the others.
    for (ItemRow* row : rows)
        EXPECT_EQ(edgeOf(row), 132);
    ItemRow* plain = rows[1];
    EXPECT_FALSE(named(plain, "thumb")->isVisible());
    auto* badge = named<QtyBadge>(plain, "quantity");
    EXPECT_EQ(badge->shown(), QStringLiteral("2×"));
    EXPECT_EQ(badge->geometry().left(), 0);             // text starts at the leading edge
    EXPECT_FALSE(named(plain, "details")->isVisible()); // no SKU, one-part title
    EXPECT_FALSE(named(plain, "pills")->isVisible());
    mw::shoot(&column, QStringLiteral("goods-three"));
}

TEST(GoodsColumn, FollowsTheStoreInPlaceKeepingRowsByItemId) {
    Order o = parcel(9, {article(0, QStringLiteral("Tasse")), article(1, QStringLiteral("Kerze"))});
    ShownColumn shown(o, QSize(700, 700));
    GoodsColumn& column = *shown.column;
    // Remembered as a pointer, because the test is about the identity of the widget and not just
    // its content.
    ItemRow* kept = rowsOf(column)[1];

    // The service now lists the candle alone, with a new title, and a note.
    Order changed = o;
    // The candle keeps its item id but moves from second to first place, so a column that matched
    // rows by position would reuse the wrong one.
    changed.items = {o.items[1]};
    changed.items[0].title = QStringLiteral("Kerze groß");
    changed.notes = {QStringLiteral("Geschenk")};
    // showParcel() is not called again: the column has to pick up the change from the store by
    // itself.
    shown.store().setOrders({changed});
    mw::settle();
    ASSERT_EQ(rowsOf(column).size(), 1);
    EXPECT_EQ(rowsOf(column).first(), kept);
    EXPECT_EQ(named<QLabel>(kept, "title")->text(), QStringLiteral("Kerze groß"));
    EXPECT_EQ(named<QScrollArea>(&column, "articles")->widget()->findChildren<HLine*>().size(), 0);
    EXPECT_EQ(column.findChildren<QLabel*>(QStringLiteral("note")).size(), 1);
    // Another selection leaves this column as it was: the packing table hands it the next
    // parcel.
    shown.store().setSelection(12345);
    mw::settle();
    // No order in the store has the id just selected, yet row and order id stay, since only
    // showParcel() changes the parcel.
    EXPECT_EQ(rowsOf(column).first(), kept);
    EXPECT_EQ(column.orderId(), o.id);
}

// The next parcel takes over the widgets of the one before: rows by item id, the meta row,
// and the list starts at the top again; a banner handed in replaces the one before.
TEST(GoodsColumn, ANextParcelReusesTheRowsAndStartsAtTheTop) {
    // Six articles are more than a 500 px window can show, which gives the list something to
    // scroll.
    QList<OrderItem> many;
    for (int i = 0; i < 6; ++i)
        many << article(i, QStringLiteral("Artikel %1").arg(i), QStringLiteral("A-%1").arg(i));
    Order first = parcel(10, many);
    ShownColumn shown(first, QSize(700, 500));
    GoodsColumn& column = *shown.column;
    auto* articles = named<QScrollArea>(&column, "articles");
    articles->verticalScrollBar()->setValue(articles->verticalScrollBar()->maximum());
    // Without this check the later comparison with 0 would also pass for a list that never
    // scrolled.
    ASSERT_GT(articles->verticalScrollBar()->value(), 0);
    const QList<ItemRow*> before = rowsOf(column);

    Order next = parcel(11, {article(0, QStringLiteral("Tasse | Blau"), QStringLiteral("T-9")),
                             article(1, QStringLiteral("Kerze"))});
    next.shop = QStringLiteral("Etsy-Laden");
    // Both parcels are in the store, and the new one is selected, before the column is told to
    // show it.
    QueueTestAccess::orders(shown.store()) = {first, next};
    shown.store().setSelection(next.id);
    auto* banner = new QLabel(QStringLiteral("Banner"));
    column.showParcel(next, banner);
    mw::settle();
    const QList<ItemRow*> after = rowsOf(column);
    ASSERT_EQ(after.size(), 2);
    // Ids 0 and 1 occur in both parcels, so the first two rows must be the very same widgets, now
    // with new texts. The other four are gone.
    EXPECT_EQ(after, before.mid(0, 2));
    EXPECT_EQ(named<QLabel>(after[0], "title")->text(), QStringLiteral("Tasse"));
    EXPECT_EQ(named<QLabel>(after[0], "keywords")->text(), QStringLiteral("Blau"));
    EXPECT_EQ(edgeOf(after[0]), GoodsColumn::thumbEdge(2, areaHeightFor(shown)));
    EXPECT_EQ(named<ShopBadge>(&column, "shop")->pill()->text(), QStringLiteral("Etsy-Laden"));
    EXPECT_EQ(articles->verticalScrollBar()->value(), 0);
    // The banner was created without a parent. The column adopts it and from then on owns it.
    EXPECT_EQ(banner->parentWidget(), &column);

    // A QPointer turns null when its object is destroyed, so the end of the banner can be checked
    // without touching a dangling pointer. It has to be set while the banner still lives.
    QPointer<QLabel> old = banner;
    column.showParcel(first, nullptr);
    mw::settle();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(rowsOf(column).size(), 6);
}
