/*
 * Lays out the shipment history's header and rows in the same columns and fills a row from a
 * shipment. The row's constructor creates the cells once, and setShipment() refills them, so one
 * row can show different shipments in turn. Where a cell has a link and a plain text,
 * setShipment() decides which one shows. The buttons act through the store on the shipment set
 * last, so the store must outlive the row.
 */
#include "ui/pages/HistoryRow.h"

#include "store/Store.h"
#include "ui/common/PlainText.h"
#include "ui/pages/CellLabel.h"
#include "ui/pages/HistoryTexts.h"
#include "ui/pages/LinkButton.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

// A cell of fixed width holding a link and its plain stand-in, one of them shown.
QWidget* linkCell(QWidget* parent, int width, LinkButton* link, CellLabel* plain) {
    // Link and text arrive without a parent and are owned by the cell from here on. The fixed
    // width keeps the column in place whichever of them shows. The link stays as wide as its text
    // at the left edge, while the plain text fills the cell and is shortened to fit.
    auto* cell = new QWidget(parent);
    cell->setFixedWidth(width);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    link->setParent(cell);
    plain->setParent(cell);
    plain->takeRoomLeft();
    row->addWidget(link, 0, Qt::AlignLeft);
    row->addWidget(plain, 1);
    return cell;
}

// An icon button of the actions cell.
BrandButton* actionButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new BrandButton(QString(), QuietButtonStyle(13), parent);
    button->setSymbol(symbol);
    button->setToolTip(tip);
    return button;
}

// Both widgets must sit in the same cell from linkCell(), since the layout refreshed here is found
// through the link's parent.
void showOne(QWidget* link, QWidget* plain, bool asLink) {
    link->setVisible(asLink);
    plain->setVisible(!asLink);
    // A new text of a row not shown yet reached no layout: the cell measures anew.
    link->parentWidget()->layout()->invalidate();
}

} // namespace

// Margins, spacing and column widths come from the constants HistoryRow uses too. A width changed
// in just one of the two would shift the titles against the cells.
HistoryHeader::HistoryHeader(QWidget* parent) : QWidget(parent) {
    using namespace HistoryColumns;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(paddingX, 7, paddingX, 7);
    row->setSpacing(spacing);
    const auto title = [this, row](const QString& text, int width) {
        QLabel* label =
            PlainText::label(text, BrandFont::body(12, QFont::Medium), Brand::inkSoft, this);
        if (width > 0) {
            label->setFixedWidth(width);
            row->addWidget(label);
        } else {
            // A width of 0 marks the one column that takes the room left. Its size hint is
            // ignored, as takeRoomLeft() does in the rows, so that the title's length does not
            // affect the columns.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(label, 1);
        }
    };
    title(QStringLiteral("Datum"), date);
    title(QStringLiteral("Kunde"), customer);
    title(QStringLiteral("Bestellung"), order);
    title(QStringLiteral("Shop"), shop);
    title(QStringLiteral("Artikel"), 0);
    title(QStringLiteral("Sendungsnummer"), tracking);
    title(QStringLiteral("Versand"), carrier);
    // A widget, not a spacing: a layout puts no gap beside a spacing, and the columns would
    // slip by one gap against the rows.
    auto* actionsTitle = new QWidget(this);
    // The height of 1 keeps this placeholder from adding to the header's height.
    actionsTitle->setFixedSize(HistoryColumns::actions, 1);
    row->addWidget(actionsTitle);
}

HistoryRow::HistoryRow(Store& store, QWidget* parent) : ListRow(parent), store_(store) {
    namespace cols = HistoryColumns;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(cols::paddingX, 9, cols::paddingX, 9);
    row->setSpacing(cols::spacing);
    const QFont regular = BrandFont::body(13);
    const QFont medium = BrandFont::body(13, QFont::Medium);

    date_ = new CellLabel(medium, Brand::inkSoft, Qt::ElideRight, this);
    date_->setObjectName(QStringLiteral("date"));
    date_->setFixedWidth(cols::date);
    row->addWidget(date_);
    customer_ =
        new CellLabel(BrandFont::body(14, QFont::DemiBold), Brand::ink, Qt::ElideRight, this);
    customer_->setObjectName(QStringLiteral("customer"));
    customer_->setFixedWidth(cols::customer);
    row->addWidget(customer_);

    // Created without a parent, because linkCell() puts both into a cell of their own.
    orderLink_ = new LinkButton(medium, 4);
    orderLink_->setObjectName(QStringLiteral("orderLink"));
    orderText_ = new CellLabel(regular, Brand::inkSoft, Qt::ElideMiddle);
    orderText_->setObjectName(QStringLiteral("orderText"));
    row->addWidget(linkCell(this, cols::order, orderLink_, orderText_));

    shop_ = new CellLabel(regular, Brand::inkSoft, Qt::ElideRight, this);
    shop_->setObjectName(QStringLiteral("shop"));
    shop_->setFixedWidth(cols::shop);
    row->addWidget(shop_);
    items_ = new CellLabel(regular, Brand::inkSoft, Qt::ElideRight, this);
    items_->setObjectName(QStringLiteral("items"));
    // The items are the one column without a fixed width; they take what the others leave and are
    // shortened there.
    items_->takeRoomLeft();
    row->addWidget(items_, 1);

    trackingLink_ = new LinkButton(medium, 5);
    trackingLink_->setObjectName(QStringLiteral("trackingLink"));
    trackingText_ = new CellLabel(medium, Brand::inkSoft, Qt::ElideMiddle);
    trackingText_->setObjectName(QStringLiteral("trackingText"));
    row->addWidget(linkCell(this, cols::tracking, trackingLink_, trackingText_));

    carrier_ = new CellLabel(regular, Brand::inkSoft, Qt::ElideRight, this);
    carrier_->setObjectName(QStringLiteral("carrier"));
    carrier_->setFixedWidth(cols::carrier);
    row->addWidget(carrier_);

    actions_ = new QWidget(this);
    actions_->setFixedWidth(cols::actions);
    auto* buttons = new QHBoxLayout(actions_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    // Pushes the buttons to the right edge, whichever of them are visible.
    buttons->addStretch(1);
    reprint_ = actionButton(QStringLiteral("printer"),
                            QStringLiteral("Label erneut drucken – kein neues Porto"), actions_);
    reprint_->setObjectName(QStringLiteral("reprintButton"));
    reveal_ = actionButton(QStringLiteral("folder"), QStringLiteral("Label im Dateimanager zeigen"),
                           actions_);
    reveal_->setObjectName(QStringLiteral("revealButton"));
    buttons->addWidget(reprint_);
    buttons->addWidget(reveal_);
    // Shares the cell with the two icon buttons; setShipment() never shows it together with them.
    printInBillbee_ = new LinkButton(medium, 4, actions_);
    printInBillbee_->setObjectName(QStringLiteral("printInBillbee"));
    buttons->addWidget(printInBillbee_);
    // Both go through the store, which finds the file inside the labels folder only. A reprint
    // runs on by itself and reports in the status line, also when the row is gone by then.
    connect(reprint_, &QAbstractButton::clicked, this, [this] { store_.reprint(shipment_); });
    // `shipment_` is read at the time of the click, so a refilled row acts on the shipment it
    // shows now.
    connect(reveal_, &QAbstractButton::clicked, this, [this] { store_.revealLabel(shipment_); });
    row->addWidget(actions_);
}

// A row may have shown another shipment before, so visibility and the customer's colour are set in
// both directions. Of a link and its plain text only the one about to show is refilled; the hidden
// one may keep old content.
void HistoryRow::setShipment(const Shipment& shipment) {
    shipment_ = shipment;
    const HistoryTexts texts(shipment, store_.products());

    date_->setFullText(shipment.dayText());
    customer_->setFullText(shipment.recipient.isEmpty() ? QStringLiteral("–") : shipment.recipient);
    PlainText::setColor(customer_, shipment.recipient.isEmpty() ? Brand::inkSoft : Brand::ink);

    const auto order = shipment.billbeeURL();
    // A link needs an address and a number to show. An order with an address but no number appears
    // as a plain dash. `order` is dereferenced only after this check.
    const bool orderIsLink = order && !shipment.number.isEmpty();
    if (orderIsLink) {
        orderLink_->setLink(shipment.number, *order);
        orderLink_->setToolTip(PlainText::toolTip(QStringLiteral("Bestellung ") + shipment.number +
                                                  QStringLiteral(" in Billbee öffnen")));
    } else {
        orderText_->setFullText(shipment.number.isEmpty() ? QStringLiteral("–") : shipment.number);
    }
    showOne(orderLink_, orderText_, orderIsLink);

    // A missing shop and an empty one are treated alike. The dash is for the cell alone: the
    // tooltip gets the text itself, which is then empty.
    const QString shop = shipment.shop.value_or(QString());
    shop_->setFullText(shop.isEmpty() ? QStringLiteral("–") : shop);
    shop_->setToolTip(PlainText::toolTip(shop));
    const QString items = shipment.itemsText().value_or(QString());
    items_->setFullText(items.isEmpty() ? QStringLiteral("–") : items);
    items_->setToolTip(PlainText::toolTip(items));

    const auto number = shipment.trackingNumber();
    // A tracking number without an address is still shown, as selectable text. Without a number
    // the cell says so in words.
    const bool trackingIsLink = number && texts.trackingURL;
    if (trackingIsLink) {
        trackingLink_->setLink(*number, *texts.trackingURL);
        trackingLink_->setToolTip(PlainText::toolTip(texts.trackingToolTip()));
    } else {
        trackingText_->setFullText(number.value_or(QStringLiteral("keine Sendungsnummer")));
    }
    showOne(trackingLink_, trackingText_, trackingIsLink);

    carrier_->setFullText(texts.carrierAndProduct());
    // The cell keeps its width without buttons, so the columns stay aligned.
    reprint_->setVisible(shipment.hasLabel());
    reveal_->setVisible(shipment.hasLabel());
    // A label bought for an order here whose file never arrived is printed in Billbee.
    const bool elsewhere = !shipment.hasLabel() && order.has_value();
    // Without a label here the link replaces the icon buttons, provided the order has an address;
    // otherwise the cell stays empty. Unlike the order link it needs no order number: with an
    // empty number and the id 4711 the tooltip ends in "(Bestellung 4711)".
    if (elsewhere) {
        printInBillbee_->setLink(QStringLiteral("in Billbee drucken"), *order);
        printInBillbee_->setToolTip(PlainText::toolTip(
            QStringLiteral("Das Label wurde gekauft, ist aber nicht hier gespeichert – bitte in "
                           "Billbee drucken (Bestellung ") +
            (shipment.number.isEmpty() ? QString::number(shipment.orderId) : shipment.number) +
            QStringLiteral(")")));
    }
    printInBillbee_->setVisible(elsewhere);

    followPointer();
}

void HistoryRow::paintEvent(QPaintEvent*) {
    // Away from the pointer the row paints nothing itself, so the background behind it shows
    // through.
    if (!hovering()) return;
    QPainter painter(this);
    painter.fillRect(rect(), Brand::surface);
}
