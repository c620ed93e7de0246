#pragma once

#include "model/Order.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>
#include <QWidget>
#include <optional>

class BrandButton;
class CmField;
class QLabel;
class QVBoxLayout;
class SettingsCard;
class Store;

// One article of the article-data pane: its SKU and name, its weight and height as the
// service supplies them (marked "Billbee") or else fields for the seller's own values, the
// push of an own weight to the service, and the removal of the own values.
class ItemDataRow : public QWidget {
    Q_OBJECT

public:
    ItemDataRow(Store& store, QString sku, QWidget* parent = nullptr);

    const QString& sku() const { return sku_; }
    // Shows the row for the first order line with this SKU (none: only own data knows it).
    void sync(const std::optional<OrderItem>& item);

    QLabel* nameLabel() const { return name_; }
    // The service's value with its badge; hidden while the own field shows.
    QLabel* serviceWeight() const { return serviceWeight_; }
    QLabel* serviceHeight() const { return serviceHeight_; }
    CmField* weightField() const { return weight_; }
    CmField* heightField() const { return height_; }
    QLabel* heightUnit() const { return heightUnit_; }
    BrandButton* pushButton() const { return push_; }
    BrandButton* removeButton() const { return remove_; }

signals:
    // The seller asked to send the own weight to the service.
    void pushRequested(double grams, OrderItem item);

private:
    Store& store_;
    QString sku_;
    std::optional<OrderItem> item_;
    QLabel* name_;
    QWidget* serviceWeightBox_;
    QLabel* serviceWeight_;
    QWidget* ownWeightBox_;
    CmField* weight_;
    BrandButton* push_;
    QWidget* serviceHeightBox_;
    QLabel* serviceHeight_;
    QWidget* ownHeightBox_;
    CmField* height_;
    QLabel* heightUnit_;
    BrandButton* remove_;
};

// The article-data pane: one row per SKU of the loaded orders and of the own data, in the
// natural order of the SKUs, with a summary of what is still missing. Rows are kept per SKU
// and follow the store in place, so typing never loses the field.
class ItemDataPane : public QWidget {
    Q_OBJECT

public:
    explicit ItemDataPane(Store& store, QWidget* parent = nullptr);

    QString summary() const { return summary_; }
    QLabel* message() const { return message_; }
    QLabel* emptyText() const { return empty_; }
    QWidget* headerRow() const { return header_; }
    QList<ItemDataRow*> rows() const;
    ItemDataRow* row(const QString& sku) const { return rows_.value(sku); }

signals:
    // A weight push has ended and its message shows.
    void pushEnded();

private:
    void sync();
    QCoro::Task<void> push(double grams, OrderItem item);

    Store& store_;
    QString summary_;
    QLabel* message_;
    SettingsCard* card_;
    QLabel* empty_;
    QWidget* header_;
    QVBoxLayout* rowsLayout_;
    QHash<QString, ItemDataRow*> rows_;
    // The SKUs as last met (orders, then own data) and in the order shown.
    QStringList met_;
    QStringList order_;
};
