#pragma once

#include "store/Store.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// What the parts of the decision column show of the store: the selected parcel and what
// decides its label (products, rules, item data, packagings, the queue's printed and
// released parcels).
inline constexpr Store::Changes parcelChanges = Store::Change::orders | Store::Change::selection |
                                                Store::Change::itemData | Store::Change::packagings;

// Lets a view follow the store: calls `sync` after a change in one of the parts the view
// shows, and only while the view is visible. A change while it is hidden is remembered and
// synced once when it is shown again, so a page the seller is not looking at does no work.
// A view whose window was never shown (built and read without a screen) syncs at once.
class StoreFollower : public QObject {
    Q_OBJECT

public:
    // Whose visibility decides. A view that hides itself while it has nothing to show (a
    // banner) follows its parent's: it must still hear of the change that brings it back.
    enum class Visibility { own, parent };

    StoreFollower(Store& store, QWidget* view, Store::Changes parts, std::function<void()> sync,
                  Visibility visibility = Visibility::own);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void storeChanged(Store::Changes what);
    // The widget whose visibility counts now; a self-hiding view may get its parent late.
    QWidget* watched();
    bool shown();

    QWidget* view_;
    Store::Changes parts_;
    std::function<void()> sync_;
    Visibility visibility_;
    QPointer<QWidget> filtered_;
    bool stale_ = false;
};
