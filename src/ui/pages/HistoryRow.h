#pragma once

#include "model/Shipment.h"
#include "ui/pages/ListRow.h"

#include <QWidget>

class BrandButton;
class CellLabel;
class LinkButton;
class QLabel;
class Store;

// The column widths the header and the rows of the history share.
namespace HistoryColumns {
inline constexpr int paddingX = 20;
inline constexpr int spacing = 12;
inline constexpr int date = 78;
inline constexpr int customer = 158;
inline constexpr int order = 124;
inline constexpr int shop = 104;
inline constexpr int tracking = 186;
inline constexpr int carrier = 146;
// Wide enough for "in Billbee drucken" in place of the buttons, with the room of its ring.
inline constexpr int actions = 126;
} // namespace HistoryColumns

// The column titles above the history list.
class HistoryHeader : public QWidget {
    Q_OBJECT

public:
    explicit HistoryHeader(QWidget* parent = nullptr);
};

// One shipment of the history in eight cells: date, customer, order (a link into Billbee),
// shop, articles, tracking number (a link to the carrier's page), carrier and product, and
// the buttons that print the stored label again or show it in the file manager (for a label
// bought here that never reached the labels folder: "in Billbee drucken", a link to the order
// in Billbee, where it can be printed). Texts are
// selectable. Rows are reused for other entries as the list scrolls; setShipment() updates
// one in place.
class HistoryRow : public ListRow {
    Q_OBJECT

public:
    explicit HistoryRow(Store& store, QWidget* parent = nullptr);

    void setShipment(const Shipment& shipment);
    const Shipment& shipment() const { return shipment_; }

    // Exactly one of each pair shows.

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Store& store_;
    Shipment shipment_;
    CellLabel* date_;
    CellLabel* customer_;
    LinkButton* orderLink_;
    CellLabel* orderText_;
    CellLabel* shop_;
    CellLabel* items_;
    LinkButton* trackingLink_;
    CellLabel* trackingText_;
    CellLabel* carrier_;
    QWidget* actions_;
    BrandButton* reprint_;
    BrandButton* reveal_;
    LinkButton* printInBillbee_;
};
