#pragma once

#include <QList>
#include <QWidget>

class Store;
class ToggleRow;

// The order-flow pane: which of the service's order states are loaded, whether labels carry
// the pack code and whether a printed order is set to shipped. It keeps nothing of its own:
// every switch reads the stored setting and writes it at once.
class FlowPane : public QWidget {
    Q_OBJECT

public:
    struct State {
        qint64 id;
        QString name;
        QString hint;
    };
    // The states the pane offers, in their order.
    static const QList<State>& states();

    explicit FlowPane(Store& store, QWidget* parent = nullptr);

private:
    QList<qint64> active() const;
    void setState(qint64 id, bool on);
    // Shows the stored states and keeps the last active one from being switched off.
    void syncStates();

    Store& store_;
    QList<ToggleRow*> stateRows_;
    ToggleRow* labelCodeRow_;
    ToggleRow* markShippedRow_;
};
