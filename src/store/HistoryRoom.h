#pragma once

#include "model/SearchLines.h"
#include "model/Shipment.h"

#include <QList>

// Leaves room for a day's purchases in a history and its search lines. Read or built to their
// exact size, both would be moved whole by the next purchase, in the window's thread; a history
// read on a worker gets its room there.
inline void keepRoomForPurchases(QList<Shipment>& history, SearchLines& index) {
    constexpr qsizetype room = 512;
    index.squeeze();
    history.reserve(history.size() + room);
    index.reserve(index.size() + room, index.byteSize() + room * 256);
}
