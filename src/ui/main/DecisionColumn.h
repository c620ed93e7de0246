#pragma once

#include <QScrollArea>
#include <optional>

class Store;

// The right-hand column of the packing table: the delivery address above the postage, in a
// scroll area without visible scroll bars. Shows the selected parcel; its widgets stay from
// one parcel to the next and follow the store in place, and a new parcel starts at the top.
class DecisionColumn : public QScrollArea {
    Q_OBJECT

public:
    explicit DecisionColumn(Store& store, QWidget* parent = nullptr);

private:
    void sync();

    Store& store_;
    std::optional<qint64> shownId_;
};
