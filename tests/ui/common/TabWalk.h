#pragma once

#include <QImage>
#include <QList>
#include <functional>
#include <string>

class QWidget;

// A walk over a window's Tab stops as a seller makes it with the keyboard alone.
namespace tabwalk {

// Whether a widget is a control a seller works: a button, a picker or a field.
bool isControl(const QWidget* widget);

// The widget's kind, text or placeholder and object name, for messages and for finding the
// same control in a view built anew.
std::string describe(const QWidget* widget);

// How many pixels of the two pictures clearly differ (all of them when the sizes differ).
int differing(const QImage& a, const QImage& b);

// Presses Tab (or Shift+Tab) at the focused widget, else at the window, and lets it settle.
void tab(QWidget* window, bool back = false);

// What shows a stop's ring: the stop, or the box it is the field of (a widget whose focus
// proxy it is).
QWidget* face(QWidget* stop);

// The Tab stops from the next one round to it again, each checked on the way: a control inside
// `window`, shown and in view, whose picture with the focus clearly differs from its picture
// after the focus moved on (its ring). Gives up after `limit` presses. `reached` is told of
// each stop as the focus arrives (a list that reuses its rows shows another entry later).
QList<QWidget*> walk(QWidget* window, int limit = 150,
                     const std::function<void(QWidget*)>& reached = {});

} // namespace tabwalk
