#include "ui/common/StoreFollower.h"

#include <QEvent>
#include <QWidget>

StoreFollower::StoreFollower(Store& store, QWidget* view, Store::Changes parts,
                             std::function<void()> sync, Visibility visibility)
    : QObject(view)
    , view_(view)
    , parts_(parts)
    , sync_(std::move(sync))
    , visibility_(visibility) {
    connect(&store, &Store::changed, this, &StoreFollower::storeChanged);
    watched();
}

QWidget* StoreFollower::watched() {
    QWidget* widget = view_;
    if (visibility_ == Visibility::parent && view_->parentWidget() != nullptr)
        widget = view_->parentWidget();
    if (widget != filtered_) {
        if (filtered_) filtered_->removeEventFilter(this);
        widget->installEventFilter(this);
        filtered_ = widget;
    }
    return widget;
}

bool StoreFollower::shown() {
    // A window put on screen and hidden again has its show state set explicitly; one never
    // shown has not, and its views are read as they are built.
    const QWidget* widget = watched();
    return widget->isVisible() || !widget->window()->testAttribute(Qt::WA_WState_ExplicitShowHide);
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
    if (watched == filtered_ && event->type() == QEvent::Show && stale_) {
        stale_ = false;
        sync_();
    }
    return QObject::eventFilter(watched, event);
}
