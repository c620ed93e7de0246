#pragma once

#include "model/Shipment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The shipments bought since the history file was last written whole, one compact JSON line
// each, in a small file beside it ("brunsel-nachtrag.jsonl"). A purchase appends its line and
// syncs it before the label is printed; the long history file is rewritten later, off the
// main thread, and only then are the lines it now holds dropped from the front of this file.
// Whoever reads the history takes in the lines it lacks, so a crash between any two of these
// steps loses no shipment and repeats none.
namespace HistoryTail {

// "brunsel.json" → "brunsel-nachtrag.jsonl", "brunsel-demo.json" → "brunsel-demo-nachtrag.jsonl".
QString fileName(const QString& historyFileName);

// The line of one shipment (compact, keys sorted, ending in a newline).
QByteArray line(const Shipment& shipment);

// Appends the line and syncs it; the reason of a failure. A line cut short by an earlier
// crash is ended first, so it never swallows this one. A link or anything but a plain file
// at the path is refused.
std::optional<QString> append(const QString& path, const QByteArray& line);

struct Contents {
    QList<Shipment> shipments;
    // The bytes of the lines read, up to the end of the last one that reads; a line cut short
    // at the end is not counted.
    qint64 length = 0;
    // Lines that did not decode.
    int unreadableLines = 0;
    // Why the file could not be read at all (missing is not an error).
    std::optional<QString> error;
    // It was not read because it is larger than any file that is read whole.
    bool tooLarge = false;
};

// Reads the file; changes nothing. A last line without its newline that reads as an entry is
// that entry (an append that ended before its newline, or a line put there by hand); only one
// that does not read counts as cut short. A file larger than `limit` is not read (tooLarge).
Contents read(const QString& path, qint64 limit);

// The file's size now; 0 when it is missing.
qint64 length(const QString& path);

// Drops the first `length` bytes; what was appended after them stays (synced). A file larger
// than `limit` is left as it is.
std::optional<QString> dropFront(const QString& path, qint64 length, qint64 limit);

// Whether two entries are the same purchase: order, second of purchase, shipping id and
// label file (the file keeps times to the second).
bool samePurchase(const Shipment& a, const Shipment& b);

// Appends the entries the history lacks, in their order; how many were taken.
qsizetype takeIn(QList<Shipment>& history, const QList<Shipment>& entries);

} // namespace HistoryTail
