#pragma once

#include "model/Order.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class BrandButton;
class Caption;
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

    QLineEdit* field(const QString& label) const;
    QList<QLineEdit*> fields() const { return fields_; }

private:
    QLineEdit* add(const QString& label);

    AddressFields kept_;
    QList<QLineEdit*> fields_;
};

// The upper half of the decision column: the delivery address with its country, what keeps
// it from printing (or that it looks complete), and the inline correction form. Belongs to
// one parcel; the column is made anew for another one.
class AddressBlock : public QWidget {
    Q_OBJECT

public:
    AddressBlock(Store& store, Order order, QWidget* parent = nullptr);
    ~AddressBlock() override;

    bool editing() const { return editing_; }
    bool saving() const { return saving_; }
    QString error() const { return error_; }

    QLabel* addressLabel() const { return address_; }
    QLabel* countryLabel() const { return country_; }
    Quote* reasonsQuote() const { return reasons_; }
    QList<QLabel*> reasonLabels() const { return reasonLabels_; }
    QLabel* releasedLabel() const { return released_; }
    QWidget* completeLabel() const { return complete_; }
    BrandButton* editButton() const { return edit_; }
    AddressForm* form() const { return form_; }
    QLabel* errorLabel() const { return errorLabel_; }
    BrandButton* saveButton() const { return save_; }
    BrandButton* cancelButton() const { return cancel_; }

    // Flag, German country name and "· Ausland", the empty parts left out.
    static QString countryLine(const Order& order);

    void sync();
    // The buttons' actions.
    void startEditing();
    void cancel();
    void save();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QCoro::Task<void> runSave(AddressFields draft, Order order);
    void setReasons(const QStringList& reasons);
    void closeForm();
    void syncForm();

    Store& store_;
    QPointer<Store> storeAlive_;
    Order order_;
    bool editing_ = false;
    bool saving_ = false;
    bool closeAfterSave_ = false;
    QString error_;

    QWidget* display_;
    QLabel* address_;
    QLabel* country_;
    Quote* reasons_;
    QWidget* reasonsBox_;
    QList<QLabel*> reasonLabels_;
    QStringList shownReasons_;
    QLabel* released_;
    QWidget* complete_;
    BrandButton* edit_;
    bool editIsCorrect_ = false;

    QWidget* editor_;
    AddressForm* form_;
    QLabel* errorLabel_;
    BrandButton* save_;
    BrandButton* cancel_;
    Spinner* spinner_;
};
