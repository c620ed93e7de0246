#pragma once

#include "model/SafeFile.h"
#include "model/StoredJson.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The files of the data folder: every read and every whole-file write of the store goes
// through here.
//
// A missing, unreadable or undecodable file reads as empty, and the next write replaces
// it with what is in memory. So that such a write never destroys the seller's journal,
// history, rules or item data, a file that existed but could not be read is first moved
// aside (same folder, "<name>.unlesbar-<time>") with one log line. When it cannot be moved
// aside, the write is refused and logged, and the old file stays; so does it when the write
// itself fails.
//
// Only plain files up to SafeFile::readLimit are read; a FIFO, device, folder, a link to one
// of them or to nothing, or a larger file counts as unreadable without being opened. A link to
// a plain file is taken over: its content becomes a plain file of its own at the path, and
// the link is kept aside as "<name>.verknüpfung-<time>". A file that changed on disk since this
// object last read or wrote it (copied in by the seller, restored from a backup) is moved aside the
// same way as "<name>.geändert-<time>" before the rewrite, so what the seller put there is
// never overwritten blindly. A write never replaces a link or anything but a plain file.
//
// Each such event is told once to the seller (through the notice the store sets, which shows
// it in the window) and logged, with the file's name and where the copy lies.
//
// Files may be written from a worker thread (one file by one thread at a time): what this
// object remembers about them is guarded.
class DataFiles {
public:
    explicit DataFiles(QString folder);

    QString folder() const { return folder_; }
    QString path(const QString& name) const;
    QString labelsFolder() const;

    // Reads a list file entry by entry with `decode` (which throws only when the text is no
    // list at all): the entries that read are kept. When some did not, the file as read is
    // copied aside ("<name>.unlesbar-<time>") and the seller is told how many entries are
    // missing and where the copy lies; the next write then replaces the file. Missing →
    // nothing. Unreadable or no list at all → nothing, and the file is remembered as
    // unreadable until it is read well again or moved aside by the next write.
    template <class T>
    std::optional<QList<T>>
    readEntries(const QString& name, const QString& what,
                const std::function<StoredJson::Entries<T>(QByteArrayView)>& decode,
                qint64 limit = SafeFile::readLimit) {
        auto read = readEach(name, what, decode, limit);
        if (!read) return std::nullopt;
        return std::move(read->entries);
    }

    // As readEntries, for any file read entry by entry: `Read` holds the `entries` that read
    // and how many were `dropped`, and may name in `refused` the fields left out of entries it
    // kept (which are told and copied alike). The same file read in part again (unchanged
    // since) is neither copied nor told again.
    template <class Read>
    std::optional<Read> readEach(const QString& name, const QString& what,
                                 const std::function<Read(QByteArrayView)>& decode,
                                 qint64 limit = SafeFile::readLimit) {
        const auto bytes = readBytes(name, limit);
        if (!bytes) return std::nullopt;
        std::optional<Read> read;
        try {
            read = decode(*bytes);
        } catch (const std::exception&) {
        }
        if (!read) {
            markUnreadable(name);
            return std::nullopt;
        }
        markReadable(name);
        QStringList refused;
        if constexpr (requires { read->refused; }) refused = read->refused;
        if (read->dropped > 0 || !refused.isEmpty())
            readInPartOnce(name, what, *bytes, read->dropped, refused);
        return read;
    }

    // For a list file whose `dropped` entries did not read, or whose `refused` fields were left
    // out of entries kept: keeps a copy of the bytes read beside it and tells the seller; when
    // no copy can be made the file counts as unreadable (kept aside before its rewrite).
    // Whether the copy was kept. Any thread.
    bool readInPart(const QString& name, const QString& what, const QByteArray& bytes,
                    qsizetype dropped, const QStringList& refused = {});
    // As readInPart when the bytes read are no longer at hand: `why` no copy could be made.
    // False.
    bool readInPartUncopied(const QString& name, const QString& what, const QString& why,
                            qsizetype dropped);

    // The raw bytes; nothing when missing or unreadable (the latter is remembered, and the
    // seller is told once per run that the file will be kept aside).
    std::optional<QByteArray> readBytes(const QString& name, qint64 limit = SafeFile::readLimit);
    // As readBytes, for a read of path(name) done elsewhere (a worker thread).
    std::optional<QByteArray> accept(const QString& name, SafeFile::ReadResult file);
    // Reads path(name) as readBytes does, without remembering anything: for accept().
    SafeFile::ReadResult readFile(const QString& name, qint64 limit = SafeFile::readLimit);

    // When folder/name is a link to a plain file of at most `limit` bytes: its content becomes
    // a plain file of its own there and the link is kept aside ("<name>.verknüpfung-<time>").
    // Nothing happens to anything else at the path. The object is not touched, so a worker
    // may call it while its store closes.
    struct TakenOver {
        // What the seller must hear of it; empty when there was no link to take over.
        QString notice;
        // The content, when no file of its own could be written (the next write puts it
        // there).
        std::optional<SafeFile::ReadResult> content;
    };
    static TakenOver takeOverLink(const QString& folder, const QString& name, qint64 limit);
    // As readFile for such a worker: the notice of a link taken over is handed back, for tell().
    static SafeFile::ReadResult readFileIn(const QString& folder, const QString& name, qint64 limit,
                                           QString& notice);

    // Writes the whole file atomically (QSaveFile). A failure is logged as
    // failurePrefix + the error, or "Datei <name> nicht gesichert: " + the error, and its
    // reason is lastError(name) until the next write of that file.
    bool write(const QString& name, const QByteArray& bytes, const QString& failurePrefix = {});
    QString lastError(const QString& name) const;

    // Where the events of the folder are told (from any thread); nothing set: the log alone.
    using Notice = std::function<void(const QString& text)>;
    void setNotice(Notice notice);
    // Logs the text and hands it to the notice.
    void tell(const QString& text) const;

    // A fresh name "<name>.<reason>-<time>" in the folder that nothing uses yet.
    QString asideName(const QString& name, const QString& reason) const;
    static QString asideNameIn(const QString& folder, const QString& name, const QString& reason);

    bool exists(const QString& name) const;
    bool isUnreadable(const QString& name) const;
    // Remembers the file as unreadable (kept aside before its next write); the seller hears
    // of it once per run.
    void markUnreadable(const QString& name);
    void markUnreadable(const QString& name, const QString& why);
    // The same without telling the seller (who heard of the file otherwise).
    void keepAsideLater(const QString& name);

    // The names of all entries of the labels folder; empty when it cannot be listed. A
    // folder with a label per shipment holds many thousands: list it off the main thread.
    QSet<QString> labelNames() const { return labelNamesIn(labelsFolder()); }
    static QSet<QString> labelNamesIn(const QString& labelsFolder);

private:
    // readInPart for the file as last read, unless that same file was read in part before.
    void readInPartOnce(const QString& name, const QString& what, const QByteArray& bytes,
                        qsizetype dropped, const QStringList& refused);
    // Tells the seller what was lost, and where the copy lies or why there is none.
    bool tellInPart(const QString& name, const QString& what, const QString& aside,
                    const std::optional<QString>& error, qsizetype dropped,
                    const QStringList& refused);
    // The file kept aside for its rewrite as "<name>.<reason>-<time>": a plain file under a
    // second name (it stays at its place until its replacement is on disk), anything else
    // moved there. No name when nothing was in the way; nothing (told) when it cannot be.
    struct Aside {
        QString name;
        bool linked = false;
    };
    std::optional<Aside> keepAside(const QString& name, const QString& reason);
    // After a failed rewrite: the file is where it was, the aside name gone.
    void undoAside(const QString& name, const Aside& aside);
    // After the rewrite: the seller hears where the old file lies.
    void tellAside(const QString& name, const QString& reason, const Aside& aside);
    void remember(const QString& name, const SafeFile::Stamp& stamp);
    void markReadable(const QString& name);

    const QString folder_;
    mutable QMutex lock_;
    Notice notice_;
    QSet<QString> unreadable_;
    // Files whose unreadable state the seller has heard of in this run.
    QSet<QString> told_;
    // Each file as this object last read or wrote it (also "missing"); a file never read
    // or written here is not compared.
    QHash<QString, SafeFile::Stamp> seen_;
    QHash<QString, QString> errors_;
    // The files read in part, as they were then, and whether their copy was kept.
    struct InPart {
        SafeFile::Stamp stamp;
        bool copied = false;
    };
    QHash<QString, InPart> inPart_;
};
