#pragma once

#include <QString>

// The temporary files that a whole-file write leaves beside its file when the process ends
// during the write ("journal.json.schreibt-a1B2c3", from older versions "journal.json.a1B2c3"):
// nothing ever reads them, and nothing but the next start can tell they are orphans.
namespace StaleTemporaries {

// Removes the temporaries of the application's own files from the data folder and its labels
// folder: plain files named after a record file, a list file, a label PDF or a copy kept aside
// of one, followed by "schreibt-" and six random letters and digits (or, as older versions
// named them, by the six alone, unless they form a word the seller may have given). Anything else
// (another name, a link, a folder) is left alone. Call it before anything writes in the
// folder. Returns how many were removed; each is logged.
int remove(const QString& dataFolder);

// Whether a file name has the form of such a temporary.
bool isTemporaryName(const QString& name);

} // namespace StaleTemporaries
