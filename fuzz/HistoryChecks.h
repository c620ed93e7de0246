#pragma once

#include "FuzzSupport.h"
#include "model/Shipment.h"
#include "store/StoredLists.h"

#include <QUrl>
#include <exception>

// What every way into the shipment history must keep: the history file reads its entries back
// unchanged, and a tracking link the seller opens from it is a web page.
namespace fuzz {

inline void checkHistoryFile(const QList<Shipment>& history) {
    HistoryText text;
    try {
        check(sameRecords(Shipment::decodeList(text.encode(history, {}).bytes), history),
              "the history file reads an entry back changed");
    } catch (const std::exception&) {
        fail("an entry makes the history file unreadable");
    }
}

inline void checkTrackingLink(const Shipment& shipment) {
    const std::optional<QUrl> link = shipment.trackingURL();
    if (!link) return;
    check(link->isValid() && !link->host().isEmpty() &&
              (link->scheme() == u"https" || link->scheme() == u"http"),
          "a tracking link opens something else than a web page");
}

} // namespace fuzz
