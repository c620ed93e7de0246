#include "ui/common/KeyboardReach.h"

#include "ui/theme/KeyFocus.h"
#include "ui/theme/Switch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace {

bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget);
}

// Watches the whole application, as controls of the window come and go with its panes and
// steps, and acts only on those under its root.
class Reach : public QObject {
public:
    explicit Reach(QWidget* root) : QObject(root), root_(root) {
        qApp->installEventFilter(this);
        take(root);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Paint:
        case QEvent::KeyPress:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            break;
        default:
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !isControl(widget) || !root_ || !root_->isAncestorOf(widget)) return false;
        switch (event->type()) {
        case QEvent::Polish:
            take(widget);
            return false;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            widget->update();
            return false;
        case QEvent::KeyPress:
            return keyPressed(widget, static_cast<QKeyEvent*>(event));
        default:
            return painted(widget, event);
        }
    }

private:
    static void take(QWidget* under) {
        QList<QWidget*> widgets = under->findChildren<QWidget*>();
        widgets.prepend(under);
        for (QWidget* widget : widgets)
            if (isControl(widget) && widget->focusPolicy() == Qt::NoFocus)
                widget->setFocusPolicy(Qt::TabFocus);
    }

    static bool keyPressed(QWidget* widget, QKeyEvent* key) {
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button) return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            button->click();
            return true;
        }
        // The segments of one choice are siblings: the arrows choose the neighbour.
        const int step = key->key() == Qt::Key_Left ? -1 : key->key() == Qt::Key_Right ? 1 : 0;
        if (step == 0 || !widget->inherits("SegmentButton")) return false;
        QList<QAbstractButton*> segments;
        for (QObject* sibling : widget->parent()->children())
            if (auto* segment = qobject_cast<QAbstractButton*>(sibling);
                segment && segment->inherits("SegmentButton") && segment->isVisible())
                segments.append(segment);
        const qsizetype next = segments.indexOf(button) + step;
        if (next < 0 || next >= segments.size()) return true;
        segments[next]->setFocus(Qt::TabFocusReason);
        segments[next]->click();
        return true;
    }

    // The control paints itself, then the ring goes over it: the dark accent, which stands
    // out against the honey of a chosen row or segment as well as against the pale surfaces.
    // A switch draws its own ring, apart from its honey track.
    bool painted(QWidget* widget, QEvent* event) {
        if (!widget->hasFocus() || painting_ || qobject_cast<Switch*>(widget)) return false;
        painting_ = true;
        static_cast<QObject*>(widget)->event(event);
        painting_ = false;
        QPainter painter(widget);
        const QRectF box(widget->rect());
        KeyFocus::paintMark(painter, box, std::min<qreal>(8, box.height() / 2));
        return true;
    }

    QPointer<QWidget> root_;
    bool painting_ = false;
};

} // namespace

namespace KeyboardReach {

void enable(QWidget* root) {
    new Reach(root);
}

} // namespace KeyboardReach
