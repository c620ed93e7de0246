#include "ui/main/EditingFocus.h"

#include <QWidget>

namespace EditingFocus {
namespace {

constexpr const char* openEditorProperty = "stapelmausOpenEditor";

} // namespace

void markEditor(QWidget* widget, bool open) {
    widget->setProperty(openEditorProperty, open);
}

bool insideOpenEditor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(openEditorProperty).toBool()) {
            return true;
        }
    }
    return false;
}

void toNeutral(QWidget* anyWidgetOfTheWindow) {
    QWidget* window = anyWidgetOfTheWindow->window();
    if (QWidget* focused = window->focusWidget(); focused && focused != window) {
        // The window itself takes no focus by tab, so focus set here stays out of every field.
        window->setFocus(Qt::OtherFocusReason);
        if (window->focusWidget() == focused) {
            focused->clearFocus();
        }
    }
}

} // namespace EditingFocus
