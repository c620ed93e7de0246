#pragma once

#include "model/Order.h"
#include "model/Packaging.h"

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class Store;

// One packaging of the seller as a small pill; the current one is tinted.
class PackagingPill : public QAbstractButton {
    Q_OBJECT

public:
    explicit PackagingPill(const Packaging& packaging, QWidget* parent = nullptr);

    QString packagingId() const { return id_; }
    // Tints the pill when it is the parcel's packaging.
    void setCurrent(bool current);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString id_;
    bool current_ = false;
};

// The packagings on one line inside the column's width: when they are wider, the line
// scrolls sideways (by the wheel, or by Tab from pill to pill) and fades out where more pills
// lie beyond the edge.
class PillStrip : public QScrollArea {
    Q_OBJECT

public:
    explicit PillStrip(QWidget* content, QWidget* parent = nullptr);

    // Scrolls so that `pill` shows whole.
    void bringIntoView(QWidget* pill);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QWidget* fade_;
};

// Under the postage caption: the seller's packagings as pills (a click remembers the
// packaging for this combination of articles), the line with weight, thickness and the
// packaging's postage floor, and the panel of missing article data. Follows the selected
// parcel in place; the pills are made again only when the packagings change.
class EnvelopeRow : public QWidget {
    Q_OBJECT

public:
    explicit EnvelopeRow(Store& store, QWidget* parent = nullptr);
    ~EnvelopeRow() override;

    // Weight, thickness and postage floor joined by " · ".
    static QString infoLine(const Store& store, const Order& order);

private:
    void sync();
    void pick(const QString& packagingId);
    // Scrolls the strip to the parcel's packaging.
    void showCurrent();

    Store& store_;
    Order order_;
    PillStrip* strip_;
    QWidget* pillBox_;
    QHBoxLayout* pillLayout_;
    QList<PackagingPill*> pills_;
    QList<Packaging> pilled_;
    QLabel* info_;
    QMetaObject::Connection focusFollower_;
};
