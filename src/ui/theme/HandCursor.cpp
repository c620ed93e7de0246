/*
 * Shows a pointing hand through an event filter that is a child of its widget and so is destroyed
 * with it. Pointer events bring the cursor in line with the enabled state, and pushed_ remembers
 * whether the hand is set.
 */
#include "ui/theme/HandCursor.h"

#include <QEvent>
#include <QWidget>

HandCursor* HandCursor::apply(QWidget* widget) {
    // Direct children only, so that the attachment of a nested widget is not taken for this one's.
    if (auto* existing = widget->findChild<HandCursor*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new HandCursor(widget);
}

HandCursor::HandCursor(QWidget* widget) : QObject(widget), widget_(widget) {
    // Hover move events report pointer movement without turning on mouse tracking.
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

void HandCursor::push() {
    pushed_ = true;
    widget_->setCursor(Qt::PointingHandCursor);
}

void HandCursor::pop() {
    pushed_ = false;
    widget_->unsetCursor();
}

bool HandCursor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::MouseMove: {
        const bool enabled = widget_->isEnabled();
        if (enabled != pushed_) {
            enabled ? push() : pop();
        }
        break;
    }
    case QEvent::Leave:
    case QEvent::HoverLeave:
    case QEvent::Hide:
        if (pushed_) {
            pop();
        }
        break;
    case QEvent::EnabledChange:
        if (!widget_->isEnabled() && pushed_) {
            pop();
        }
        break;
    default:
        break;
    }
    // The events are only observed; returning false lets the widget handle them as usual.
    return false;
}
