#pragma once

#include "app/PackListFixtures.h"
#include "model/Journal.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// What the command-line modes need of the other subsystems (the application wires them all).
// A member left empty, as a test may do, makes its mode say so and end with 1.
struct ModeServices {
    // Diagnostics: the self test runs at once, says its lines and gives the exit status.
    std::function<int(const std::function<void(const QString&)>& say)> selfTest;
    // Diagnostics: the two probes run as tasks on the main thread while it waits in the
    // event loop, and give the exit status. Each gets all arguments.
    std::function<QCoro::Task<int>(QStringList)> probeHistory;
    std::function<QCoro::Task<int>(QStringList)> probeDims;

    // Printing: stamps the code onto a copy of the label PDF. Throws AppError.
    std::function<void(const QString& input, const QString& code, const QString& output)> stamp;
    // Printing: fetches the web pictures of the entries; those that fail are missing.
    std::function<QCoro::Task<PackListImages>(QList<JournalEntry>)> prefetchImages;
    // Printing: renders the pack list; true when the PDF was written. A write the system
    // refused throws AppError with the reason. Runs on a worker thread.
    std::function<bool(const QList<JournalEntry>&, const QString& output, const PackListImages&,
                       bool color)>
        renderPackList;

    // Demo data: the demo orders as pack-list entries, `copies` times.
    std::function<QList<JournalEntry>(int copies)> demoPackEntries;
};
