#pragma once

#include <QList>
#include <QString>

// The text of the setting "orderStates": comma-separated order-state ids of the service.
namespace OrderStates {

// The ids in the text, in text order with repeats: pieces that are not a whole decimal
// number in full (an optional sign, then digits, within 64 bits) are dropped, so "3, 13"
// gives only 3. The load falls back to state 3 when nothing is left; the settings pane
// shows every switch off then.
QList<qint64> parse(const QString& text);

// The normalised text of a set of ids: ascending, without repeats, joined by "," ("1,3,13").
QString text(QList<qint64> ids);

} // namespace OrderStates
