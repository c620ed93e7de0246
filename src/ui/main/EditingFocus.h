#pragma once

class QWidget;

// The inline editors of the order panel and the store's editing flag. An address form that
// is open keeps the flag on by itself; an item-data entry keeps it on while it has the focus.
// When focus leaves an entry for another editor that is open, the flag stays on.
namespace EditingFocus {

// Marks a widget (and what lies inside it) as an open editor that holds the flag itself.
void markEditor(QWidget* widget, bool open);
// Whether the widget lies inside an editor marked open.
bool insideOpenEditor(const QWidget* widget);
// Takes the keyboard focus out of the editors onto the window itself, where no typed key
// lands in a field and the packing table's keys work again.
void toNeutral(QWidget* anyWidgetOfTheWindow);

} // namespace EditingFocus
