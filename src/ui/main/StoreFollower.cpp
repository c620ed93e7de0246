#include "ui/main/StoreFollower.h"

#include <QEvent>
#include <QWidget>

StoreFollower::StoreFollower(Store& store, QWidget* view, Store::Changes parts,
                             std::function<void()> sync)
    : QObject(view)
    , view_(view)
    , parts_(parts)
    , sync_(std::move(sync)) {
    connect(&store, &Store::changed, this, &StoreFollower::storeChanged);
    view_->installEventFilter(this);
}

bool StoreFollower::shown() const {
    // A window put on screen and hidden again has its show state set explicitly; one never
    // shown has not, and its views are read as they are built.
    return view_->isVisible() || !view_->window()->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void StoreFollower::storeChanged(Store::Changes what) {
    if (!(what & parts_)) return;
    if (!shown()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    sync_();
}

bool StoreFollower::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Show && stale_) {
        stale_ = false;
        sync_();
    }
    return QObject::eventFilter(watched, event);
}
