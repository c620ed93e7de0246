#pragma once

#include "model/Order.h"

#include <QDialog>

// The question before an order-state change that buys no label: mark as shipped (4) or
// cancel (8) in the service. Accepted by its first button, rejected by "Abbrechen" and by
// the Escape key.
class ConfirmDialog : public QDialog {
    Q_OBJECT

public:
    // `labelBought`: the parcel's label is bought and not printed; cancelling spends its
    // postage, which the question says.
    ConfirmDialog(const Order& order, int state, bool labelBought = false,
                  QWidget* parent = nullptr);

    // The recipient named in the question: the name, else the company.
    static QString recipient(const Order& order);
    static QString titleFor(int state);
    static QString messageFor(const Order& order, int state, bool labelBought = false);
    static QString confirmTitleFor(int state);
};
