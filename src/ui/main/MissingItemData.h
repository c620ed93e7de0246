#pragma once

#include "model/Order.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class BrandButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class Store;

// One number typed at the packing table: the entry, its unit, "Speichern" and, where the
// service takes the value, "Auch in Billbee". While the entry has the focus the store's
// editing flag is on. A figure is stored only by "Speichern", "Auch in Billbee" or Return;
// one that is refused (by Return or when the entry is left) says why below the entry, in the
// words of the settings.
class DataField : public QWidget {
    Q_OBJECT

public:
    // The value stored: grams for the unit "g", else centimetres of a height typed in `unit`.
    using Save = std::function<void(double value, bool toBillbee)>;
    DataField(Store& store, const QString& unit, bool billbee, Save save,
              QWidget* parent = nullptr);
    ~DataField() override;

    // The value of a typed text, by the rule of an article's weight ("g": read as Germans
    // write grams, "1.500" is 1500 g, "1,5 kg" 1500 g, "1.5" could be meant two ways) or
    // height (any other unit: a decimal comma or point, in that unit, stored in cm); no blank
    // before or after it; none otherwise.
    static std::optional<double> parse(const QString& text, const QString& unit);

    // Saves a valid value (and empties the entry); an invalid one is ignored.
    void commit(bool toBillbee);
    // Empties the entry (what was typed belongs to the parcel shown before).
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncButtons();
    // Says why the figure typed is refused; nothing for a valid or empty one.
    void showRefusal();

    Store& store_;
    QPointer<Store> storeAlive_;
    Save saveAction_;
    QString unit_;
    QLineEdit* entry_;
    BrandButton* save_;
    BrandButton* billbee_ = nullptr;
    QLabel* hint_;
};

// The panel of article weights and heights that the postage checks miss: one row per
// article (by SKU) with a DataField, a note about heights and the result of the last weight
// save. Hidden while nothing is missing. Follows the selected parcel; another parcel starts
// with fresh rows and no message.
class MissingItemData : public QWidget {
    Q_OBJECT

public:
    explicit MissingItemData(Store& store, QWidget* parent = nullptr);

    // The articles whose weight, and those whose height, is missing (first item per SKU).
    static QList<OrderItem> missingWeights(const Store& store, const Order& order);
    static QList<OrderItem> missingHeights(const Store& store, const Order& order);

    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row {
        QString key;
        // The article the row saves for; the field's actions read it when they run, so that a
        // row can take another article of the same kind.
        std::shared_ptr<OrderItem> item;
        bool weight = true;
        bool billbee = false;
        QWidget* widget = nullptr;
        QLabel* label = nullptr;
        DataField* field = nullptr;
    };
    void saveWeight(const OrderItem& item, double grams, bool toBillbee);
    void saveHeight(const OrderItem& item, double cm);
    void showMessage();
    // Whether a row offers "Auch in Billbee": the service takes the weight of its own
    // articles, and the demo sends nothing.
    bool offersBillbee(const OrderItem& item, bool weight) const;
    Row makeRow(const OrderItem& item, bool weight);
    static QString rowText(const OrderItem& item, bool weight);

    Store& store_;
    Order order_;
    QString message_;
    QVBoxLayout* column_;
    QList<Row> rows_;
    QLabel* heightNote_;
    QLabel* messageLabel_;
};
