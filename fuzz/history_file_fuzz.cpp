// The shipment history ("brunsel.json"): read, written back, read again.
#include "RecordListFile.h"
#include "store/StoredLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::roundTripList<Shipment, HistoryText>(fuzz::bytes(data, size));
    return 0;
}
