#pragma once

#include "store/QueueFixture.h"
#include "store/StoreFixture.h"
#include "support/ColourNear.h"
#include "support/Named.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

using test_support::allNamed;
using test_support::hasNamed;
using test_support::named;

// Helpers of every window's widget tests: a demo store on temporary files, letting the
// store's coalesced change reach the views, and pictures under <build>/shots/. The fonts are
// registered before the first test, as the application does at start.
namespace uitest {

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

} // namespace uitest
