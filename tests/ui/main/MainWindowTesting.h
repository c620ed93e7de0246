#pragma once

#include "ui/common/UiTesting.h"

#include <QColor>
#include <QList>
#include <QString>

class QueueCard;

// Helpers of the main window's widget tests; the helpers every window's tests share
// (the demo store, settling, pictures) are reachable under mw:: too.
namespace mw {

using namespace uitest;

// The queue rail's cards from top to bottom, their parcels' ids, and the card of one parcel
// (null when the rail shows none).
QList<QueueCard*> railCards(const QWidget* rail);
QList<qint64> railOrder(const QWidget* rail);
QueueCard* cardOf(const QWidget* rail, qint64 id);

// The more-actions menu of the action bar while it is open, else null; whether it is open.
QWidget* openMenu(const QWidget* bar);
bool menuOpen(const QWidget* bar);

// The question the action bar asks before an order-state change, null while none is open;
// whether its confirming button carries the alert colour of a step that cannot be undone.
QWidget* confirmDialog(const QWidget* bar);
bool destructive(const QWidget* dialog);

// Whether the action bar says that the parcel is blocked: its postage hint in the alert colour.
bool showsBlocked(const QWidget* bar);

// What the combine banner offers, as its title and buttons say: "combined" (orders packed
// together), "siblings" (further orders to the same recipient) or "none" (hidden in its column).
QString combineCase(const QWidget* banner);

// The keys of the entry rows of the missing-data panel ("grams:<sku>", "height:<sku>"), top
// to bottom.
QStringList fieldKeys(const QWidget* panel);

// The rows of the open more-actions menu below `bar`, top to bottom, with "—" for each divider.
QStringList menuEntries(const QWidget* bar);

} // namespace mw
