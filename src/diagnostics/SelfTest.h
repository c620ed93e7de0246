#pragma once

#include <QString>
#include <functional>

// The built-in self test ("--selftest"): a fixed sequence of checks over the model rules, the
// label lookup and the move of the data folder, on the demo data and constant fixtures only.
// It touches no network, printer, keyring or user setting; the only files it writes lie in a
// private folder of its own under the temporary folder.
namespace SelfTest {

// Runs the checks in their order and stops at the first that fails. Says "ok" or
// "FEHLER: " + the failing check's title (one line each) and gives the exit status: 0, 1 for a
// failed check, 2 when a fixture of its own could not be built (a broken model), which says
// nothing after "FEHLER: ".
int run(const std::function<void(const QString&)>& say);

// The name prefix of the temporary folder, followed by a unique part.
inline constexpr const char* folderPrefix = "stapelmaus-selftest-";

} // namespace SelfTest
