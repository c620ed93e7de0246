#pragma once

#include "model/Order.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>
#include <QUrl>
#include <optional>

class Hover;
class Store;

// One parcel in the queue rail: the first article's picture and name, why the parcel cannot
// be printed yet or its quantity and age, a country badge, a symbol when other orders go to
// the same address, and a check mark once its label is printed. Drawn from the store each
// time it is painted, so the rail only has to keep the card's parcel current. Takes no
// keyboard focus; a click is reported through clicked().
class QueueCard : public QAbstractButton {
    Q_OBJECT

public:
    enum class Badge { none, flag, abroad };

    // Everything the card shows, worked out from the store and the parcel.
    struct Look {
        QString title;
        QColor titleColor;
        QString second;
        QColor secondColor;
        bool selected = false;
        bool printed = false;
        std::optional<QUrl> picture;
        Badge badge = Badge::none;
        QString badgeText;
        QString badgeTip;
        bool sameAddress = false;
        bool operator==(const Look&) const = default;
    };
    static Look look(const Store& store, const Order& order,
                     const QDateTime& now = QDateTime::currentDateTime());
    // "2× · gestern", or "3 Bestellungen zusammen · 5×" for a combined parcel.
    static QString subtitle(const Order& order,
                            const QDateTime& now = QDateTime::currentDateTime());

    QueueCard(Store& store, Order order, QWidget* parent = nullptr);

    // Takes the parcel as it now stands; the rail repaints its cards together.
    void setOrder(Order order);
    const Order& order() const { return order_; }
    Look look() const { return look(store_, order_); }

    QSize sizeHint() const override { return QSize(242, cardHeight); }

    static constexpr int cardHeight = 54;
    static constexpr int thumbEdge = 40;
    static constexpr const char* sameAddressTip = "Mehrere Bestellungen an dieselbe Adresse";

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The background for the pointer state (clear, surface at 0.55, surface).
    QColor background() const;
    struct Regions {
        QRectF thumb;
        QRectF text;
        QRectF badge;
        QRectF symbol;
    };
    Regions regions(const Look& look) const;

    Store& store_;
    Order order_;
    Hover* hover_;
};
