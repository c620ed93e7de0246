#pragma once

#include "model/Journal.h"
#include "settings/Settings.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace Printing {

// Article pictures for the pack list, keyed by the image text exactly as a JournalItem holds it.
using ImageMap = QHash<QString, QImage>;

// Renders the journal entries as an A4 pack list with page numbers. False when the PDF cannot
// be written or numbered; `why` then gets the system's reason of a failed write, in German,
// where there is one. Safe on a worker thread.
bool packListPDF(const QList<JournalEntry>& entries, const QString& path, const ImageMap& images,
                 bool color, QString* why = nullptr);

// The most one pack-list picture may take; a longer answer is given up the moment it passes.
inline constexpr qint64 maxPackListImageBytes = 20 * 1024 * 1024;

// Downloads the entries' web pictures (http/https only, each address once, at most six at a
// time, 3 s without data or 4 s in all per picture, at most maxPackListImageBytes each).
// Pictures that do not arrive are simply missing from the map. Runs on the calling thread's
// event loop.
QCoro::Task<ImageMap> prefetchPackListImages(QList<JournalEntry> entries);

// The pack-list print options from the user settings, read anew on every call.
struct PackListPrintSettings {
    QString printer; // empty: choose in the print dialog
    bool duplex = false;
    bool color = true;

    // From the keys "packPrinter", "packDuplex" and "packColor" of the caller's settings.
    static PackListPrintSettings from(const Settings& settings);

    friend bool operator==(const PackListPrintSettings&, const PackListPrintSettings&) = default;
};

// How an asynchronous pack-list print ended.
struct PackListPrintResult {
    // Nothing on success (a cancelled dialog included), else a German message.
    std::optional<QString> failure;
    // The queue the list was sent to with lp, as read when the print started; empty when the
    // print dialog decided. The settings may change while the pictures download, so a
    // caller names this one, not the one it read itself.
    QString printer;
};

// Downloads the pictures, then reads the settings and prints as printPackList does, rendering
// and running lp on a worker thread. Call it from the main thread.
QCoro::Task<PackListPrintResult> printPackListAsync(QList<JournalEntry> entries,
                                                    QPointer<Settings> settings);

// How a pack-list print ended: sent to a printer or a file, the print dialog cancelled, or
// failed with a German message.
struct PackListPrintOutcome {
    enum Kind { sent, cancelled, failed };
    Kind kind = sent;
    QString message; // failed only

    friend bool operator==(const PackListPrintOutcome&, const PackListPrintOutcome&) = default;
};

// Prints the entries with the given settings and pictures on the same road as
// printPackListAsync: waiting for the turn, rendering and lp on a worker thread, the print
// dialog (when no printer is set) on the main thread. Call it from the main thread.
QCoro::Task<PackListPrintOutcome>
printPackListWith(QList<JournalEntry> entries, PackListPrintSettings settings, ImageMap images);

// The arguments of lp for a pack list on a fixed printer.
QStringList packListPrintArguments(const PackListPrintSettings& settings, const QString& pdfPath);

// The private folder of the print files (mode 0700, owned by this user), made when missing;
// empty when no such folder can be had.
QString printFolder();

} // namespace Printing
