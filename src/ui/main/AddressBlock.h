#pragma once

#include "model/Order.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class BrandButton;
class QLabel;
class QLineEdit;
class Quote;
class Spinner;
class Store;

// The correction form of a delivery address: every field but the name addition, each with
// its label as placeholder text.
class AddressForm : public QWidget {
    Q_OBJECT

public:
    explicit AddressForm(QWidget* parent = nullptr);

    // Fills the fields from an address; the name addition is kept aside unchanged.
    void setDraft(const AddressFields& draft);
    // The address as typed, with the kept name addition.
    AddressFields draft() const;
    // The fields in form order.
    const QList<QLineEdit*>& fields() const { return fields_; }

private:
    QLineEdit* add(const QString& label);
    QLineEdit* field(const QString& label) const;

    AddressFields kept_;
    QList<QLineEdit*> fields_;
};

// The upper half of the decision column: the delivery address of the selected parcel with
// its country, what keeps it from printing (or that it looks complete), and the inline
// correction form. Follows the selection in place; a form open on one parcel closes when
// another is shown.
class AddressBlock : public QWidget {
    Q_OBJECT

public:
    explicit AddressBlock(Store& store, QWidget* parent = nullptr);
    ~AddressBlock() override;

    // Flag, German country name and "· Ausland", the empty parts left out.
    static QString countryLine(const Order& order);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void sync();
    void startEditing();
    void cancel();
    void save();
    void saved(std::optional<QString> message);
    void setReasons(const QStringList& reasons);
    void closeForm();
    void syncForm();

    Store& store_;
    QPointer<Store> storeAlive_;
    Order order_;
    bool editing_ = false;
    bool saving_ = false;
    bool closeAfterSave_ = false;
    // Counts the forms given up for another parcel: a save that returns after its form was
    // given up has nothing left to show.
    int abandoned_ = 0;
    QString error_;

    QWidget* display_;
    QLabel* address_;
    QLabel* country_;
    Quote* reasons_;
    QWidget* reasonsBox_;
    QList<QLabel*> reasonLabels_;
    QLabel* released_;
    QWidget* complete_;
    BrandButton* edit_;
    bool editIsCorrect_ = false;
    // Whether the form was opened from the focused button.
    bool openedByKeyboard_ = false;

    QWidget* editor_;
    AddressForm* form_;
    QLabel* errorLabel_;
    BrandButton* save_;
    BrandButton* cancel_;
    Spinner* spinner_;
};
