#pragma once

#include "model/Order.h"
#include "model/Packaging.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class MissingItemData;
class QHBoxLayout;
class QLabel;
class Store;

// One packaging of the seller as a small pill; the current one is tinted.
class PackagingPill : public QAbstractButton {
    Q_OBJECT

public:
    PackagingPill(const Packaging& packaging, bool current, QWidget* parent = nullptr);

    QString packagingId() const { return id_; }
    bool current() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString id_;
    bool current_;
};

// Under the postage caption: the seller's packagings as pills (a click remembers the
// packaging for this combination of articles), the line with weight, thickness and the
// packaging's postage floor, and the panel of missing article data.
class EnvelopeRow : public QWidget {
    Q_OBJECT

public:
    EnvelopeRow(Store& store, Order order, QWidget* parent = nullptr);

    QList<PackagingPill*> pills() const { return pills_; }
    QLabel* infoLabel() const { return info_; }
    MissingItemData* missing() const { return missing_; }

    // Weight, thickness and postage floor joined by " · ".
    static QString infoLine(const Store& store, const Order& order);

    void sync();

private:
    void pick(const QString& packagingId);

    Store& store_;
    Order order_;
    QWidget* pillBox_;
    QHBoxLayout* pillLayout_;
    QList<PackagingPill*> pills_;
    QString pillsSignature_;
    QLabel* info_;
    MissingItemData* missing_;
};
