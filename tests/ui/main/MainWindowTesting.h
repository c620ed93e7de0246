#pragma once

#include "store/QueueFixture.h"
#include "store/StoreFixture.h"
#include "support/ColourNear.h"
#include "support/Named.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

class QueueCard;

using test_support::allNamed;
using test_support::hasNamed;
using test_support::named;

// Helpers of the main window's widget tests: a demo store on temporary files, letting the
// store's coalesced change reach the views, and pictures under <build>/shots/.
namespace mw {

// A store in demo mode on a temporary data folder and settings file.
struct DemoStore : TempStore {
    // Makes the store, starts it (the demo orders load at once) and lets the views follow.
    Store& started(const QStringList& extra = {});
};

// Runs the event loop until the store's change has reached every view.
void settle();

// Shows a widget as a top-level window of the given size and lets it lay out.
void showAt(QWidget* widget, QSize size);

// Saves the widget's picture as <build>/shots/<name>.png; returns the picture.
QImage shoot(QWidget* widget, const QString& name);

// Expects two colours to agree within a small rounding allowance.
using TestColours::near;

// A point in `widget` mapped into `window`'s coordinates (for grabbing a pixel there).
QPoint inWindow(const QWidget* widget, QPoint point, const QWidget* window);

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
