#pragma once

#include "model/Order.h"
#include "model/ShippingProduct.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <optional>

class BrandButton;
class Caption;
class Hover;
class QLabel;
class QVBoxLayout;
class Quote;
class Store;

// Whether a product carries the parcel's postage weight (content plus packaging, at least
// the packaging's floor); unknown without a content weight or a weight limit.
enum class WeightFit { unknown, fits, tooHeavy };
WeightFit weightFit(const Store& store, const Order& order, const ShippingProduct& product);

// What one row of the postage block shows: a product, its digit (none past nine or in the
// unfolded rest), whether it is the parcel's product and whether it carries the weight.
struct PortoLine {
    ShippingProduct product;
    std::optional<QString> key;
    bool isOn = false;
    WeightFit fit = WeightFit::unknown;
};

// One shipping product of the postage block: its digit (or "·"), short name, weight fit,
// price and weight limit. A click hand-picks it for the parcel.
class PortoRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit PortoRow(QWidget* parent = nullptr);

    // Shows another line in the same widgets.
    void setLine(const PortoLine& line);
    const ShippingProduct& product() const { return line_.product; }

    // "1,80 €"
    static QString price(double euros);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PortoLine line_;
    Hover* hover_;
    QLabel* badge_;
    QLabel* name_;
    QLabel* fit_;
    QLabel* price_;
    QLabel* limit_;
};

// The lower half of the decision column: which shipping product the label of the selected
// parcel is bought with. The caption, the packaging row, then the shortlist as numbered rows
// (the digit keys pick them), "Weitere (n)" to unfold the rest, and one warning or the
// preset's note. A printed parcel shows only that its label is paid. Follows the selection
// in place: the rows stay and take the next parcel's products.
class PortoBlock : public QWidget {
    Q_OBJECT

public:
    explicit PortoBlock(Store& store, QWidget* parent = nullptr);

private:
    void sync();
    void syncRows(const QList<PortoLine>& lines);
    void toggleShowAll();
    void pick(const QString& productId);

    Store& store_;
    Order order_;
    bool showAll_ = false;
    Caption* caption_;
    QLabel* paid_;
    QWidget* rowBox_;
    QVBoxLayout* rowLayout_;
    QList<PortoRow*> rows_;
    BrandButton* more_;
    Quote* warning_;
    QLabel* warningText_;
    QLabel* note_;
};
