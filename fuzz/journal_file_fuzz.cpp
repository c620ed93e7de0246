// The day's journal ("journal.json"): read, written back, read again.
#include "RecordListFile.h"
#include "store/StoredLists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::roundTripList<JournalEntry, JournalText>(fuzz::bytes(data, size));
    return 0;
}
