/*
 * Lets a button be reached by Tab and pressed by Return or Enter. A filter parented to the button
 * claims the key at ShortcutOverride, so that it arrives as a KeyPress, which then clicks. Focus
 * changes only request a repaint; a control's own paint code calls paintMark() to show the ring.
 */
#include "ui/theme/KeyFocus.h"

#include "ui/theme/Brand.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>

namespace {

bool isReturn(const QKeyEvent* key) {
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Return is not matched.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

KeyFocus::KeyFocus(QAbstractButton* button) : QObject(button), button_(button) {
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
}

void KeyFocus::attach(QAbstractButton* button) {
    if (!button->findChild<KeyFocus*>(QString(), Qt::FindDirectChildrenOnly)) {
        new KeyFocus(button);
    }
}

bool KeyFocus::eventFilter(QObject* watched, QEvent* event) {
    if (watched != button_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Return belongs to the focused control, not to the window's shortcut.
        if (isReturn(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (isReturn(static_cast<QKeyEvent*>(event))) {
            // A disabled button or a held key's repeat does not click, yet the key is still
            // consumed.
            if (button_->isEnabled() && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                button_->click();
            }
            return true;
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        button_->update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyFocus::paintMark(QPainter& painter, const QRectF& box, qreal radius, bool onDark) {
    painter.save();
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(onDark ? Brand::honey : Brand::honeyInk, markWidth));
    // A stroke is centred on its path: a width of 2 needs the path moved in by 1 to stay inside
    // box.
    const qreal inset = markWidth / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset),
                            std::max<qreal>(0, radius - inset), std::max<qreal>(0, radius - inset));
    painter.restore();
}
