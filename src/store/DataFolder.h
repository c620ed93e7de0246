#pragma once

#include <QString>

// Where the data folder lies, and the one-time take-over of the predecessor's folder.
namespace DataFolder {

// base/"Stapelmaus". When only base/"Brunsel" exists, it is first renamed to
// base/"Stapelmaus"; when that rename fails, the failure is logged and base/"Brunsel" is
// the data folder (the next start tries again). Creates nothing.
QString in(const QString& base);

// The data folder of this process: in(GenericDataLocation), computed once; the folder and
// its "labels" subfolder are prepared (a failure is left to the writers).
QString standard();

// Where the data folder lies now, for a caller that only reads: base/"Stapelmaus", or
// base/"Brunsel" when only the predecessor's folder exists. Moves and creates nothing.
QString located(const QString& base);

// located(GenericDataLocation).
QString standardForReading();

// Creates the folder with its "labels" subfolder, both for this user alone (0700; existing
// ones of this user are closed to others); false when that failed.
bool prepare(const QString& folder);

} // namespace DataFolder
