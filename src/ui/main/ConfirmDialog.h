#pragma once

#include "model/Order.h"

#include <QDialog>

class BrandButton;
class QLabel;

// The question before an order-state change that buys no label: mark as shipped (4) or
// cancel (8) in the service. Accepted by its first button, rejected by "Abbrechen" and by
// the Escape key.
class ConfirmDialog : public QDialog {
    Q_OBJECT

public:
    ConfirmDialog(const Order& order, int state, QWidget* parent = nullptr);

    int state() const { return state_; }
    // Whether the first button carries the destructive role (cancelling the order).
    bool destructive() const { return state_ == 8; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    BrandButton* confirmButton() const { return confirm_; }
    BrandButton* cancelButton() const { return cancel_; }

    // The recipient named in the question: the name, else the company.
    static QString recipient(const Order& order);
    static QString titleFor(int state);
    static QString messageFor(const Order& order, int state);
    static QString confirmTitleFor(int state);

private:
    int state_;
    QLabel* title_;
    QLabel* message_;
    BrandButton* confirm_;
    BrandButton* cancel_;
};
