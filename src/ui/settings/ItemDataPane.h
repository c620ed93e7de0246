#pragma once

#include "model/Order.h"

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class BrandButton;
class CmField;
class QLabel;
class QVBoxLayout;
class SettingsCard;
class Store;

// One article of the article-data pane: its SKU and name, its weight and height as the
// service supplies them (marked "Billbee") or else fields for the seller's own values, the
// push of an own weight to the service, and the removal of the own values. A row makes its
// controls when it first comes into view (or is asked for one), so a list of thousands of
// articles opens at once.
class ItemDataRow : public QWidget {
    Q_OBJECT

public:
    // Finds the first order line of a SKU (for a row made later than the pane's sync).
    using Lookup = std::function<std::optional<OrderItem>(const QString& sku)>;

    ItemDataRow(Store& store, QString sku, Lookup firstLine, QWidget* parent = nullptr);

    // Shows the row for the first order line with this SKU (none: only own data knows it).
    void sync(const std::optional<OrderItem>& item);
    bool isBuilt() const { return built_; }

signals:
    // The seller asked to send the own weight to the service.
    void pushRequested(double grams, OrderItem item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void make();
    void build();
    void refresh();

    Store& store_;
    QString sku_;
    Lookup firstLine_;
    std::optional<OrderItem> item_;
    bool built_ = false;
    bool buildAsked_ = false;
    QLabel* name_ = nullptr;
    // Why the last entry was refused, until the seller types again.
    QLabel* hint_ = nullptr;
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
// and follow the store in place, so typing never loses the field. A row whose SKU went away
// while the seller is in one of its fields stays until the focus leaves it: were it taken
// away under the cursor, the next key would land in the next row's field.
class ItemDataPane : public QWidget {
    Q_OBJECT

public:
    explicit ItemDataPane(Store& store, QWidget* parent = nullptr);

private:
    void sync();
    void syncOnce();
    // The SKU whose row holds the window's focus; empty when none does.
    QString focusedSku() const;
    std::optional<OrderItem> firstLine(const QString& sku) const;
    void push(double grams, OrderItem item);

    Store& store_;
    QLabel* message_;
    SettingsCard* card_;
    QLabel* empty_;
    QWidget* header_;
    QVBoxLayout* rowsLayout_;
    QHash<QString, ItemDataRow*> rows_;
    // The SKUs as last met (orders, then own data) and in the order shown.
    QStringList met_;
    QStringList order_;
    // A row kept on screen only because the seller is in it (its SKU went away meanwhile).
    QString held_;
    bool syncing_ = false;
    bool syncAgain_ = false;
};
