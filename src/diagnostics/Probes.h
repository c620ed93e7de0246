#pragma once

#include "client/BillbeeSettings.h"
#include "client/Credentials.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the two command-line probes work with. `standard` is the real thing: the service, the
// credentials in the keyring, the data folder and standard output; tests point them elsewhere.
struct ProbeSetup {
    BillbeeSettings billbee;
    std::function<QCoro::Task<std::optional<Credentials>>()> credentials;
    QString dataFolder;
    // One line, without its line feed.
    std::function<void(const QString&)> say;
    // Takes the data folder for this process as a running application does, for as long
    // as the process lives; false while the application runs. Unset: nothing to take.
    std::function<bool()> holdDataFolder;

    static ProbeSetup standard();
};

// "--probe-history [count] [--write]": matches the newest history entries with the service's
// orders by shipping id, and with "--write" fills in what imported entries lack.
namespace ProbeHistory {

struct Arguments {
    // How many of the newest entries are probed; absent when the count was refused.
    std::optional<qint64> count;
    // Why the count was refused ("FEHLER: …").
    QString problem;
    bool write = false;
};

// The count is the argument right after the switch, unless that is another switch: a plain
// decimal integer of 0 or more; anything else is refused. Without a count: every entry with
// "--write", else 20.
Arguments parse(const QStringList& arguments);

// Gives the exit status; everything is said through the setup.
QCoro::Task<int> run(QStringList arguments, ProbeSetup setup);

} // namespace ProbeHistory

// "--probe-dims": which weight and size fields the articles of the first product page fill.
namespace ProbeDims {

// Gives the exit status; everything is said through the setup.
QCoro::Task<int> run(ProbeSetup setup);

} // namespace ProbeDims
