#pragma once

#include "model/SearchLines.h"
#include "model/Shipment.h"

#include <QList>

// The search lines of a history, in its order, built in chunks side by side: a long history's
// hundred thousand lines take the better part of a second on one thread.
SearchLines searchLinesOf(const QList<Shipment>& history);
