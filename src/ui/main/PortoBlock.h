#pragma once

#include "model/Order.h"
#include "model/ShippingProduct.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <optional>

class BrandButton;
class Caption;
class EnvelopeRow;
class Hover;
class QLabel;
class QVBoxLayout;
class Quote;
class Store;

// Whether a product carries the parcel's postage weight (content plus packaging, at least
// the packaging's floor); unknown without a content weight or a weight limit.
enum class WeightFit { unknown, fits, tooHeavy };
WeightFit weightFit(const Store& store, const Order& order, const ShippingProduct& product);

// One shipping product of the postage block: its digit (or "·"), short name, weight fit,
// price and weight limit. A click hand-picks it for the parcel.
class PortoRow : public QAbstractButton {
    Q_OBJECT

public:
    PortoRow(Store& store, const Order& order, ShippingProduct product, std::optional<QString> key,
             bool isOn, QWidget* parent = nullptr);

    const ShippingProduct& product() const { return product_; }
    std::optional<QString> key() const { return key_; }
    bool isOn() const { return isOn_; }
    QString badgeText() const;
    // The fit line as shown ("passt zum Gewicht", "zu leicht", the carrier), or empty.
    QString fitText() const;
    QString priceText() const;
    QString limitText() const;
    bool hovering() const;

    // "1,80 €"
    static QString price(double euros);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShippingProduct product_;
    std::optional<QString> key_;
    bool isOn_;
    Hover* hover_;
    QLabel* badge_;
    QLabel* name_;
    QLabel* fit_;
    QLabel* price_;
    QLabel* limit_;
};

// The lower half of the decision column: which shipping product the label is bought with.
// The caption, the packaging row, then the shortlist as numbered rows (the digit keys pick
// them), "Weitere (n)" to unfold the rest, and one warning or the preset's note. A printed
// parcel shows only that its label is paid.
class PortoBlock : public QWidget {
    Q_OBJECT

public:
    PortoBlock(Store& store, Order order, QWidget* parent = nullptr);

    bool showAll() const { return showAll_; }
    Caption* caption() const { return caption_; }
    EnvelopeRow* envelopeRow() const { return envelope_; }
    QList<PortoRow*> rows() const { return rows_; }
    BrandButton* moreButton() const { return more_; }
    QLabel* paidLabel() const { return paid_; }
    // The warning or the note, whichever shows; null when neither.
    QString noteText() const;
    bool noteIsWarning() const;

    void sync();

private:
    void toggleShowAll();

    Store& store_;
    Order order_;
    bool showAll_ = false;
    Caption* caption_;
    EnvelopeRow* envelope_;
    QLabel* paid_;
    QWidget* rowBox_;
    QVBoxLayout* rowLayout_;
    QList<PortoRow*> rows_;
    QString rowsSignature_;
    BrandButton* more_;
    Quote* warning_;
    QLabel* warningText_;
    QLabel* note_;
};
