/*
 * Walks through a window with real key events and checks each stop on the way. walk() moves the
 * focus with tab(), which also lets the event loop settle, and keeps a picture of the stop's
 * face() while it has the focus. Only after the next press can it take the second picture and
 * compare the two with differing(), so a ring is judged one step late. The round is complete when
 * the focus is back at the first stop.
 */
#include "TabWalk.h"

#include "UiTesting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace tabwalk {

bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QLineEdit*>(widget);
}

std::string describe(const QWidget* widget) {
    if (!widget) return "none";
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text += u' ' + button->text();
    if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        text += u' ' + field->placeholderText();
    if (!widget->objectName().isEmpty()) text += QStringLiteral(" #") + widget->objectName();
    return text.toStdString();
}

int differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!uitest::near(a.pixelColor(x, y), b.pixelColor(x, y), 60)) ++count;
    return count;
}

void tab(QWidget* window, bool back) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    uitest::settle();
}

QWidget* face(QWidget* stop) {
    QWidget* shown = stop;
    // Climbs for as long as the parent hands its focus to the widget just reached, so nested boxes
    // lead to the outermost one.
    while (shown->parentWidget() && shown->parentWidget()->focusProxy() == shown)
        shown = shown->parentWidget();
    return shown;
}

QList<QWidget*> walk(QWidget* window, int limit, const std::function<void(QWidget*)>& reached) {
    QList<QWidget*> stops;
    QHash<QWidget*, QImage> focused;
    for (int i = 0; i < limit; ++i) {
        tab(window);
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
            ADD_FAILURE() << "Tab left no widget with the focus";
            break;
        }
        // The stop before, now without the focus, lacks what marked it (a list that reuses its
        // rows may hand the same widget the next entry, and the focus with it).
        if (!stops.isEmpty() && focus != stops.last()) {
            // Comes before the return below, so the last stop of the round is compared too. At
            // least 40 clearly different pixels count as a ring.
            EXPECT_GE(differing(focused.value(stops.last()), face(stops.last())->grab().toImage()),
                      40)
                << describe(stops.last()) << ": no ring";
        }
        if (!stops.isEmpty() && focus == stops.first()) return stops;
        EXPECT_TRUE(isControl(focus)) << describe(focus) << ": a stop that is no control";
        EXPECT_TRUE(window->isAncestorOf(focus)) << describe(focus) << ": outside the window";
        EXPECT_TRUE(focus->isVisible()) << describe(focus) << ": hidden";
        EXPECT_FALSE(focus->visibleRegion().isEmpty()) << describe(focus) << ": out of view";
        // A widget met a second time replaces its older picture, so the comparison uses the latest
        // one.
        focused.insert(focus, face(focus)->grab().toImage());
        stops.append(focus);
        if (reached) reached(focus);
    }
    ADD_FAILURE() << "no round within " << limit << " stops";
    return stops;
}

} // namespace tabwalk
