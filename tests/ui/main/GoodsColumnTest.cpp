// The goods column: meta row, article rows with their sizes and layouts, notes.
#include "ui/main/GoodsColumn.h"

#include "MainWindowTesting.h"
#include "ui/main/ItemRow.h"
#include "ui/main/Lines.h"
#include "ui/main/PackPills.h"
#include "ui/main/QtyBadge.h"
#include "ui/main/Quote.h"
#include "ui/main/SkuTag.h"
#include "ui/main/Thumb.h"
#include "ui/theme/Brand.h"
#include "ui/theme/Pill.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using queuetest::item;
using queuetest::parcel;

namespace {

OrderItem article(qint64 id, const QString& title, const QString& sku = {}, QStringList attrs = {},
                  bool picture = true) {
    OrderItem i = item(sku);
    i.id = id;
    i.title = title;
    i.attrs = std::move(attrs);
    if (picture) i.inlineImage = QUrl(QStringLiteral("http://127.0.0.1:9/bild-%1.jpg").arg(id));
    return i;
}

// A store holding the parcel, selected, and a column for it in a window of the given size.
struct ShownColumn {
    ShownColumn(Order o, QSize size) {
        Store& s = files.make();
        QueueTestAccess::orders(s) = {o};
        s.setSelection(o.id);
        column = std::make_unique<GoodsColumn>(s, o);
        mw::showAt(column.get(), size);
    }
    Store& store() { return *files.store; }
    TempStore files;
    std::unique_ptr<GoodsColumn> column;
};

// The height of the article area when the column is `height` px high.
int areaHeightFor(ShownColumn& shown) {
    return shown.column->articleArea()->viewport()->height();
}

} // namespace

TEST(GoodsColumn, ThumbnailEdgeFollowsTheAreaAndTheNumberOfArticles) {
    struct Case {
        int count;
        int height;
        int edge;
    };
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
    o.currency.clear();
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 € · Versand 4,90 € · 1024"));
    o.currency = QStringLiteral("CHF");
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 CHF · Versand 4,90 CHF · 1024"));
    o.shippingPaid = 0;
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 CHF · Versand gratis · 1024"));
    o.number.clear(); // no number: nothing dangles at the end
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("49,90 CHF · Versand gratis"));
    o.number = QStringLiteral("1024");
    o.shippingPaid.reset();
    o.total.reset();
    EXPECT_EQ(GoodsColumn::amountLine(o), QStringLiteral("1024"));
    EXPECT_EQ(GoodsColumn::amountText(-3.456, QStringLiteral("EUR")), QStringLiteral("-3,46 €"));
    EXPECT_EQ(GoodsColumn::amountText(1234567.5, QString()), QStringLiteral("1234567,50 €"));
}

TEST(GoodsColumn, ShopBadgeTakesThePlatformsColour) {
    struct Case {
        QString platform;
        QColor tone;
    };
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
    o.notes = {QStringLiteral("Bitte <b>nicht</b> knicken")};
    o.created = QDateTime::currentDateTime().addDays(-8);
    ShownColumn shown(o, QSize(700, 900));
    GoodsColumn& column = *shown.column;
    ASSERT_EQ(column.rows().size(), 1);
    ItemRow* row = column.rows().first();
    EXPECT_EQ(row->edge(), GoodsColumn::thumbEdge(1, areaHeightFor(shown)));
    EXPECT_TRUE(row->stacked());
    EXPECT_EQ(row->title()->text(), QStringLiteral("Lesezeichen"));
    EXPECT_EQ(row->title()->font().pixelSize(), 27);
    EXPECT_EQ(row->badge()->shown(), QStringLiteral("1×"));
    EXPECT_EQ(row->keywords()->text(), QStringLiteral("Leder · handgenäht"));
    EXPECT_EQ(named<QLabel>(row->sku(), "skuNumber")->text(), QStringLiteral("LZ-7"));
    EXPECT_EQ(row->thumb()->width(), row->edge());
    // Stacked: headline above the picture above the details.
    EXPECT_LT(row->headline()->geometry().bottom(), row->thumb()->geometry().top());
    EXPECT_LT(row->thumb()->geometry().bottom(), row->details()->geometry().top());
    // The note, as plain text, in the alert colour.
    ASSERT_EQ(column.notes().size(), 1);
    EXPECT_EQ(column.notes().first()->textFormat(), Qt::PlainText);
    EXPECT_EQ(column.notes().first()->text(), QStringLiteral("Bitte <b>nicht</b> knicken"));
    // Eight days old: the age in the alert colour.
    EXPECT_EQ(column.ageLabel()->text(), QStringLiteral("vor 8 Tagen"));
    EXPECT_EQ(column.ageLabel()->palette().color(QPalette::WindowText), Brand::alert);
    EXPECT_EQ(column.shopBadge()->pill()->text(), QStringLiteral("Shop unbekannt"));
    mw::shoot(&column, QStringLiteral("goods-one-stacked"));

    // A shorter window makes the picture smaller and the row side by side.
    column.resize(700, 420);
    mw::settle();
    EXPECT_EQ(row->edge(), 132);
    EXPECT_FALSE(row->stacked());
    EXPECT_EQ(row->title()->font().pixelSize(), 21);
    EXPECT_LT(row->thumb()->geometry().right(), row->headline()->geometry().left());
    mw::shoot(&column, QStringLiteral("goods-one-side-by-side"));
}

TEST(GoodsColumn, SeveralArticlesHaveSeparatorsBetweenAndNoPictureWithoutAnAddress) {
    Order o = parcel(8, {article(0, QStringLiteral("Tasse"), QStringLiteral("T-1")),
                         article(1, QStringLiteral("Untersetzer"), {}, {}, false),
                         article(2, QStringLiteral("Kerze"))});
    o.items[1].qty = 2;
    ShownColumn shown(o, QSize(700, 700));
    GoodsColumn& column = *shown.column;
    ASSERT_EQ(column.rows().size(), 3);
    const QList<HLine*> lines = column.articleArea()->widget()->findChildren<HLine*>();
    EXPECT_EQ(lines.size(), 2);
    for (ItemRow* row : column.rows())
        EXPECT_EQ(row->edge(), 132);
    ItemRow* plain = column.rows()[1];
    EXPECT_FALSE(plain->thumb()->isVisible());
    EXPECT_EQ(plain->badge()->shown(), QStringLiteral("2×"));
    EXPECT_EQ(plain->badge()->geometry().left(), 0); // text starts at the leading edge
    EXPECT_FALSE(plain->details()->isVisible());     // no SKU, one-part title
    EXPECT_FALSE(plain->pills()->isVisible());
    mw::shoot(&column, QStringLiteral("goods-three"));
}

TEST(GoodsColumn, FollowsTheStoreInPlaceKeepingRowsByItemId) {
    Order o = parcel(9, {article(0, QStringLiteral("Tasse")), article(1, QStringLiteral("Kerze"))});
    ShownColumn shown(o, QSize(700, 700));
    GoodsColumn& column = *shown.column;
    ItemRow* kept = column.rows()[1];

    // The service now lists the candle alone, with a new title, and a note.
    Order changed = o;
    changed.items = {o.items[1]};
    changed.items[0].title = QStringLiteral("Kerze groß");
    changed.notes = {QStringLiteral("Geschenk")};
    QueueTestAccess::orders(shown.store()) = {changed};
    shown.store().setPage(Store::Page::orders);
    mw::settle();
    ASSERT_EQ(column.rows().size(), 1);
    EXPECT_EQ(column.rows().first(), kept);
    EXPECT_EQ(kept->title()->text(), QStringLiteral("Kerze groß"));
    EXPECT_EQ(column.articleArea()->widget()->findChildren<HLine*>().size(), 0);
    ASSERT_EQ(column.notes().size(), 1);
    // Another selection leaves this column as it was.
    shown.store().setSelection(12345);
    mw::settle();
    EXPECT_EQ(column.rows().first(), kept);
}
