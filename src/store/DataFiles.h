#pragma once

#include "model/SafeFile.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The files of the data folder: every read and every whole-file write of the store goes
// through here.
//
// A missing, unreadable or undecodable file reads as empty, and the next write replaces
// it with what is in memory. So that such a write never destroys the seller's journal,
// history, rules or item data, a file that existed but could not be read is first moved
// aside (same folder, "<name>.unlesbar-<time>") with one log line. When it cannot be moved
// aside, the write is refused and logged, and the old file stays.
//
// Only plain files up to SafeFile::readLimit are read; a link, FIFO, device or larger file
// counts as unreadable without being opened. A file that changed on disk since this object
// last read or wrote it (copied in by the seller, restored from a backup) is moved aside the
// same way as "<name>.geändert-<time>" before the rewrite, so what the seller put there is
// never overwritten blindly. A write never replaces a link or anything but a plain file.
//
// Files may be written from a worker thread (one file by one thread at a time): what this
// object remembers about them is guarded.
class DataFiles {
public:
    explicit DataFiles(QString folder);

    QString folder() const { return folder_; }
    QString path(const QString& name) const;
    QString labelsFolder() const;

    // Reads and decodes one file. Missing → nothing. Present but unreadable, or the
    // decoder gives nothing → nothing, and the file is remembered as unreadable until it
    // is read well again or moved aside by the next write.
    template <class T>
    std::optional<T> read(const QString& name,
                          const std::function<std::optional<T>(const QByteArray&)>& decode) {
        const auto bytes = readBytes(name);
        if (!bytes) return std::nullopt;
        auto value = decode(*bytes);
        if (!value)
            markUnreadable(name);
        else
            markReadable(name);
        return value;
    }

    // The raw bytes; nothing when missing or unreadable (the latter is remembered).
    std::optional<QByteArray> readBytes(const QString& name);
    // As readBytes, for a read of path(name) done elsewhere (a worker thread).
    std::optional<QByteArray> accept(const QString& name, SafeFile::ReadResult file);

    // Writes the whole file atomically (QSaveFile). A failure is logged as
    // failurePrefix + the error, or "Datei <name> nicht gesichert: " + the error, and its
    // reason is lastError(name) until the next write of that file.
    bool write(const QString& name, const QByteArray& bytes, const QString& failurePrefix = {});
    QString lastError(const QString& name) const;

    bool exists(const QString& name) const;
    bool isUnreadable(const QString& name) const;
    void markUnreadable(const QString& name);

    // The names of all entries of the labels folder; empty when it cannot be listed. A
    // folder with a label per shipment holds many thousands: list it off the main thread.
    QSet<QString> labelNames() const { return labelNamesIn(labelsFolder()); }
    static QSet<QString> labelNamesIn(const QString& labelsFolder);

private:
    // Moves the file to "<name>.<reason>-<time>"; true when nothing is left in the way.
    bool keepAside(const QString& name, const QString& reason);
    void remember(const QString& name, const SafeFile::Stamp& stamp);
    void markReadable(const QString& name);

    const QString folder_;
    mutable QMutex lock_;
    QSet<QString> unreadable_;
    // Each file as this object last read or wrote it (also "missing"); a file never read
    // or written here is not compared.
    QHash<QString, SafeFile::Stamp> seen_;
    QHash<QString, QString> errors_;
};
