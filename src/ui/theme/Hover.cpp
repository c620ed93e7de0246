/*
 * Turns pointer and enabled-state events of one widget into a single hot flag. The event filter
 * records the pointer in hovering_. announce() then compares hot() with lastHot_, so a repaint and
 * hotChanged follow only when the combined result flips.
 */
#include "ui/theme/Hover.h"

#include "ui/theme/HandCursor.h"

#include <QEvent>
#include <QWidget>

Hover* Hover::attach(QWidget* widget) {
    if (auto* existing = widget->findChild<Hover*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new Hover(widget);
}

Hover::Hover(QWidget* widget) : QObject(widget), widget_(widget) {
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
    HandCursor::apply(widget);
}

bool Hover::hot() const {
    return hovering_ && widget_->isEnabled();
}

void Hover::setHovering(bool hovering) {
    if (hovering_ == hovering) {
        return;
    }
    hovering_ = hovering;
    announce();
}

void Hover::announce() {
    const bool now = hot();
    if (now == lastHot_) {
        return;
    }
    lastHot_ = now;
    widget_->update();
    emit hotChanged(now);
}

bool Hover::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        setHovering(true);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::Hide:
        setHovering(false);
        break;
    // hovering_ stays as it is here: a widget disabled under the pointer cools, and enabling it
    // again makes it hot without a new Enter.
    case QEvent::EnabledChange:
        announce();
        break;
    default:
        break;
    }
    return false;
}
