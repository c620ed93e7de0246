#pragma once

#include <QString>
#include <QtGlobal>

class Store;

// What the store's records say about the parcel a view shows, asked again on every sync:
// the views keep none of it.
namespace ParcelFacts {

// The parcel's label is bought and stored but not printed, and its orders have left the open
// orders: the parcel stands in for them, built from the record of its purchase. It holds
// what the record holds (recipient, articles, numbers), not a delivery address.
bool standsIn(const Store& store, qint64 parcelId);

// Return prints the parcel's label again here: its label file is stored (the demo needs
// none). A parcel whose label was bought in Billbee without reaching this station is printed
// there.
bool reprintsHere(const Store& store, qint64 parcelId);

// The parcel's label is known to be bought in Billbee and must be printed there.
bool printInBillbee(const Store& store, qint64 parcelId);

// The place the purchase's record names for the parcel ("10115 Berlin"), or empty.
QString recordedPlace(const Store& store, qint64 parcelId);

} // namespace ParcelFacts
