#pragma once

#include <QString>

class Settings;

// One-time copy of the predecessor application's settings: unless `migratedFromBrunsel`
// is already set, every key of the predecessor's file that ours does not hold yet is
// stored unchanged; keys we hold keep their values. Then `migratedFromBrunsel` is set,
// also when the predecessor left no file, so the copy runs once per user account. A file larger
// than our own settings file may be is not read; a key or value holding control characters is
// not copied; a copy that would make our file larger than it may be is taken back (the mark
// stays), so our file is never set aside for it.
void copyPredecessorSettings(Settings& settings, const QString& predecessorFile);
