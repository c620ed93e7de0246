// The files of the data folder that mirror a value of the store: their names, forms and
// the small operations that move a value between memory and its file.
#include "client/Alive.h"
#include "model/FreedMemory.h"
#include "model/HistorySearch.h"
#include "model/SystemErrors.h"
#include "settings/Settings.h"
#include "store/HistoryRoom.h"
#include "store/HistoryTail.h"
#include "store/Log.h"
#include "store/Store.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace {

// Packed journal entries bought this long ago or earlier are dropped at start.
constexpr qint64 journalKeepSeconds = 21 * 24 * 3600;

// A rewrite of the history starts this long after the save that asked for it: the print of
// the purchase has started by then without a long encoding beside it, and purchases in quick
// succession share the rewrite. (Their lines are on disk in the tail meanwhile.)
constexpr int historyRewriteDelayMs = 250;

// The two record files as the seller's notices name them.
const QString journalWhat = QStringLiteral("Journal");
const QString historyWhat = QStringLiteral("Versand-Historie");

template <class T, class Bytes> std::optional<T> decodeOrNothing(T (*decode)(Bytes), Bytes b) {
    try {
        return decode(std::move(b));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Keeps a copy of the history file read in part, read again for it: the text read first is
// gone. A file changed in between is not the one read, so none is made then.
bool keepCopy(DataFiles& files, const QString& folder, const QString& name, qint64 limit,
              const SafeFile::Stamp& read, qsizetype dropped) {
    QString notice;
    const SafeFile::ReadResult again = DataFiles::readFileIn(folder, name, limit, notice);
    if (again.status == SafeFile::ReadResult::ok && again.stamp == read)
        return files.readInPart(name, historyWhat, again.bytes, dropped);
    const QString why = again.status == SafeFile::ReadResult::ok || again.error.isEmpty()
                            ? QStringLiteral("die Datei wurde inzwischen geändert")
                            : again.error;
    return files.readInPartUncopied(name, historyWhat, why, dropped);
}

} // namespace

QString Store::journalFileName() const {
    return demo_ ? QStringLiteral("journal-demo.json") : QStringLiteral("journal.json");
}

QString Store::historyFileName() const {
    return demo_ ? QStringLiteral("brunsel-demo.json") : QStringLiteral("brunsel.json");
}

QString Store::historyTailFileName() const {
    return HistoryTail::fileName(historyFileName());
}

void Store::loadJournal() {
    // A write still waiting on the disk's thread is on disk before the file is read again.
    waitForDisk();
    const auto all = files_.readEntries<JournalEntry>(journalFileName(), journalWhat,
                                                      &JournalEntry::readList, journalReadLimit);
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-journalKeepSeconds);
    QList<JournalEntry> kept;
    for (const JournalEntry& entry : all.value_or(QList<JournalEntry>{})) {
        if (!entry.packedAt || entry.boughtAt > cutoff) kept.append(entry);
    }
    journal_ = std::move(kept);
    markChanged(Change::journal);
}

void Store::saveJournal() {
    writeJournal();
    if (unsaved_.contains(historyFileName())) saveHistoryOnly();
}

QList<Shipment> Store::readHistory() {
    return files_
        .readEntries<Shipment>(historyFileName(), historyWhat, &Shipment::readList,
                               historyReadLimit)
        .value_or(QList<Shipment>{});
}

void Store::saveHistory() {
    saveHistoryOnly();
    if (unsaved_.contains(journalFileName())) writeJournal();
}

QCoro::Task<void> Store::readHistoryOffThread() {
    struct Read {
        SafeFile::ReadResult file;
        std::optional<QList<Shipment>> history;
        // The file itself decoded (the tail's lines alone never make it read).
        bool decoded = false;
        // Some entries did not read.
        bool inPart = false;
        // Read in part, and no copy of the file could be kept.
        bool uncopied = false;
        qsizetype takenIn = 0;
        std::optional<QString> tailError;
        int unreadableLines = 0;
        QString keptAside;
        SearchLines index;
        LabelIndex labelNames;
        // Links taken over, for the seller.
        QString linkNotice;
        QString tailLinkNotice;
    };
    historyArrived_ = false;
    const Alive alive(this);
    const QString name = historyFileName();
    // A long history takes a good part of a second to read and index, and the list of its
    // labels a good part of that again: the window and the queue do not wait for them.
    QFuture<Read> reading = QtConcurrent::run([files = &files_, name, folder = files_.folder(),
                                               tailPath = files_.path(historyTailFileName()),
                                               labels = files_.labelsFolder()] {
        Read read;
        read.file = DataFiles::readFileIn(folder, name, historyReadLimit, read.linkNotice);
        if (read.file.status == SafeFile::ReadResult::ok) {
            // Entry by entry: one bad entry never hides the others. The text goes as soon as it
            // is no longer looked at: beside the entries it would add a third of the peak.
            if (auto entries =
                    decodeOrNothing(&Shipment::readOwnedList, std::exchange(read.file.bytes, {}))) {
                read.decoded = true;
                read.history = std::move(entries->entries);
                read.inPart = entries->dropped > 0;
                // A copy of a file read in part is kept at once, from the same file read again.
                if (read.inPart)
                    read.uncopied = !keepCopy(*files, folder, name, historyReadLimit,
                                              read.file.stamp, entries->dropped);
            }
            // The file's text and its parsed form are gone: what the search lines and the
            // tail need is taken from the system afresh rather than beside their remains.
            returnFreedMemory();
        }
        // Purchases the last run did not get into the file any more.
        read.tailLinkNotice =
            DataFiles::takeOverLink(folder, QFileInfo(tailPath).fileName(), historyReadLimit)
                .notice;
        const HistoryTail::Contents tail = HistoryTail::read(tailPath, historyReadLimit);
        read.tailError = tail.error;
        if (tail.tooLarge) {
            // Every purchase appends to it and no rewrite could ever empty it: it is refused
            // as a history of that size is, kept aside whole, and the next purchase starts a
            // fresh one.
            const QString tailName = QFileInfo(tailPath).fileName();
            const QString aside =
                files->path(files->asideName(tailName, QStringLiteral("unlesbar")));
            const bool moved = std::rename(SafeFile::encodeName(tailPath).constData(),
                                           SafeFile::encodeName(aside).constData()) == 0;
            read.tailError = moved ? QStringLiteral("%1; er ist unverändert aufbewahrt unter %2, "
                                                    "neue Sendungen kommen in einen neuen "
                                                    "Nachtrag")
                                         .arg(*read.tailError, aside)
                                   : QStringLiteral("%1; er ließ sich nicht beiseitelegen: %2")
                                         .arg(*read.tailError, SystemErrors::text(errno));
        }
        read.unreadableLines = tail.unreadableLines;
        if (tail.unreadableLines > 0) {
            // The file is emptied by the next rewrite: what could not be read is kept.
            const QString aside = files->path(
                files->asideName(QFileInfo(tailPath).fileName(), QStringLiteral("unlesbar")));
            const SafeFile::ReadResult copy =
                SafeFile::read(tailPath, SafeFile::Links::refuse, historyReadLimit);
            const auto error = copy.status == SafeFile::ReadResult::ok
                                   ? SafeFile::write(aside, copy.bytes)
                                   : std::optional<QString>(copy.error);
            read.keptAside =
                error ? QStringLiteral("Eine Kopie ließ sich nicht anlegen (%1).").arg(*error)
                      : QStringLiteral("Die Datei ist unverändert aufbewahrt "
                                       "unter %1.")
                            .arg(aside);
        }
        // An undecodable file stays unreadable (it is kept aside before its rewrite); what
        // the tail holds is taken in either way.
        QList<Shipment> history = std::move(read.history).value_or(QList<Shipment>{});
        read.takenIn = HistoryTail::takeIn(history, tail.shipments);
        if (read.decoded || read.takenIn > 0) read.history = std::move(history);
        if (read.history) {
            read.index = searchLinesOf(*read.history);
            keepRoomForPurchases(*read.history, read.index);
            returnFreedMemory();
        }
        // Listed last: a folder with a label per shipment holds as many names, which need not
        // lie beside the history's text and its parsed form while they are read.
        read.labelNames = LabelIndex(DataFiles::labelNamesIn(labels));
        returnFreedMemory();
        return read;
    });
    // The worker uses the store's data files: the store waits for it when it goes.
    historyRead_ = QFuture<void>(reading);
    // Taken in a later turn of the event loop however quick the read was, never within the
    // start that asked for it: what the start began meets the history in one order.
    QFutureWatcher<Read> watcher;
    watcher.setFuture(reading);
    co_await qCoro(&watcher, &QFutureWatcher<Read>::finished);
    if (!alive) co_return;
    historyRead_ = {};
    Read read = reading.takeResult();
    for (const QString& notice : {read.linkNotice, read.tailLinkNotice}) {
        if (!notice.isEmpty()) files_.tell(notice);
    }
    const bool wasRead = read.file.status == SafeFile::ReadResult::ok;
    const bool decoded = !wasRead || read.decoded;
    files_.accept(name, std::move(read.file));
    // A file that did not decode is kept aside before its rewrite, also when the tail's lines
    // are taken in as the history; so is a file read in part without a copy.
    if (!decoded) files_.markUnreadable(name);
    if (read.uncopied) files_.keepAsideLater(name);
    // Moved, not shared: a purchase taken in below would otherwise copy the whole list.
    QList<Shipment> history = std::move(read.history).value_or(QList<Shipment>{});
    // Purchases made while it was read follow the file's entries; their tail lines may have
    // been read with it already.
    for (qsizetype i = 0; i < history_.size(); ++i) {
        if (HistoryTail::takeIn(history, {history_[i]}) > 0) read.index.append(searchIndex_, i);
    }
    history_ = std::move(history);
    searchIndex_ = std::move(read.index);
    indexHistoryOrders();
    // Whatever looks up or stores labels waits for the history, so the list is whole.
    labelNames_ = std::move(read.labelNames);
    historyArrived_ = true;
    markChanged(Change::history);
    const QString tailName = historyTailFileName();
    if (read.tailError)
        files_.tell(QStringLiteral("Der Nachtrag der Versand-Historie (%1) ist nicht lesbar (%2).")
                        .arg(tailName, *read.tailError));
    if (read.unreadableLines > 0)
        files_.tell(QStringLiteral("Nachtrag der Versand-Historie (%1): %2 Zeile(n) konnten nicht "
                                   "gelesen werden und fehlen; alle anderen sind übernommen. ")
                        .arg(tailName)
                        .arg(read.unreadableLines) +
                    read.keptAside);
    if (read.takenIn > 0)
        log(QStringLiteral("Versand-Historie: %1 Sendung(en) aus dem Nachtrag übernommen")
                .arg(read.takenIn));
    // The tail is emptied by the rewrite, also when the file held all of it already. A file
    // read in part is rewritten with what did read, once, so that the next start neither
    // copies nor tells it again; the original is kept (copied above, else moved aside first).
    if (historySaveWaiting_ || read.inPart ||
        HistoryTail::length(files_.path(historyTailFileName())) > 0) {
        historySaveWaiting_ = false;
        saveHistory();
    }
    emit historyLoaded();
}

QCoro::Task<void> Store::historyReady() {
    if (!historyArrived_) co_await qCoro(this, &Store::historyLoaded);
}

QCoro::Task<void> Store::historySaved() {
    const Alive alive(this);
    if (historyRewriting_ || historyRewriteWanted_ || historySaveWaiting_) {
        co_await qCoro(this, &Store::historyWritten);
        if (!alive) co_return;
    }
    co_await filesWritten();
}

QCoro::Task<void> Store::filesWritten() {
    // An empty turn of the disk's thread: the writes before it have ended, and what waited
    // for them has taken their outcome in before this resumes.
    QFuture<void> drained = QtConcurrent::run(&diskThread_, [] {});
    co_await drained;
}

void Store::saveHistoryOnly() {
    if (!historyArrived_) {
        historySaveWaiting_ = true;
        return;
    }
    historyRewriteWanted_ = true;
    if (historyRewriting_) return;
    historyRewriting_ = true;
    QTimer::singleShot(historyRewriteDelayMs, this, [this] { rewriteHistory(); });
}

QCoro::Task<void> Store::rewriteHistory() {
    const Alive alive(this);
    const QString prefix = QStringLiteral("Versand-Historie nicht gesichert: ");
    while (historyRewriteWanted_) {
        historyRewriteWanted_ = false;
        const QString name = historyFileName();
        const QString tailPath = files_.path(historyTailFileName());
        // A purchase puts its entry in memory and asks for its tail line in one go on this
        // thread: the lines asked for before the length is taken on the tail's thread are all
        // in this snapshot, and only these are dropped afterwards.
        const QList<Shipment> snapshot = history_;
        // A tail line that fails after this snapshot may belong to an entry it lacks: this
        // write then does not clear that failure.
        const int tailFailuresSeen = historyTailFailures_;
        // (Futures are awaited from named variables: GCC 12 frees a lambda's captures in a
        // co_await expression twice.)
        QFuture<qint64> measured =
            QtConcurrent::run(&diskThread_, [tailPath] { return HistoryTail::length(tailPath); });
        const qint64 tailLength = co_await measured;
        if (!alive) co_return;
        // The file is kept aside first when it changed on disk or could not be read, as
        // every write through the data files does.
        // Unchanged records are copied from the file as last written; only this coroutine
        // changes what the encoder remembers, and only between writes.
        historyWrite_ =
            QtConcurrent::run([files = &files_, text = &historyText_, snapshot, name, prefix,
                               step = historyStep_]() -> std::optional<HistoryText::Layout> {
                HistoryText::Text encoded = text->encodeOver(snapshot, files->path(name));
                if (step) step(HistoryStep::writing);
                if (!files->write(name, encoded.bytes, prefix)) return std::nullopt;
                return std::move(encoded.layout);
            });
        std::optional<HistoryText::Layout> written = co_await historyWrite_;
        if (!alive) co_return;
        historyWrite_ = {};
        if (historyStep_) historyStep_(HistoryStep::written);
        if (written) {
            // The layout it replaces holds a copy of the whole history: freed on a worker.
            const QFuture<void> freed =
                QtConcurrent::run([old = historyText_.written(std::move(*written))] {});
            if (historyTailFailures_ == tailFailuresSeen)
                unsaved_.remove(name);
            else
                historyRewriteWanted_ = true;
            QFuture<std::optional<QString>> emptied =
                QtConcurrent::run(&diskThread_, [tailPath, tailLength] {
                    return HistoryTail::dropFront(tailPath, tailLength, historyReadLimit);
                });
            const std::optional<QString> error = co_await emptied;
            if (!alive) co_return;
            if (error)
                log(QStringLiteral("Nachtrag der Versand-Historie nicht geleert: ") + *error);
        } else {
            unsaved_.insert(name, files_.lastError(name));
            // Beside what the status line shows: the pack code of the parcel just printed stays.
            sayUnsaved();
            markChanged(Change::status);
        }
    }
    historyRewriting_ = false;
    emit historyWritten();
}

// The journal and the history hold the records of paid labels: a failed write of either is
// said in the status line, and whichever is behind is written again with the next save of
// either, from what is still in memory.
bool Store::writeRecords(const QString& file, const QByteArray& bytes, const QString& prefix) {
    const bool written = files_.write(file, bytes, prefix);
    recordsWritten(file, written);
    return written;
}

void Store::recordsWritten(const QString& file, bool written) {
    if (written) {
        unsaved_.remove(file);
        return;
    }
    unsaved_.insert(file, files_.lastError(file));
    // Said beside what the status line shows: a write that ends after a print leaves the
    // parcel's pack code on screen.
    sayUnsaved();
    markChanged(Change::status);
}

QCoro::Task<bool> Store::writeJournal() {
    const Alive alive(this);
    const QString name = journalFileName();
    // The encoder's copy knows the file as last written when this write was asked for; a
    // write still waiting before it changes the file, and this one then encodes afresh.
    QFuture<std::optional<JournalText::Layout>> onDisk =
        QtConcurrent::run(&diskThread_,
                          [files = &files_, text = journalText_, journal = journal_,
                           name]() -> std::optional<JournalText::Layout> {
                              auto encoded = text.encodeOver(journal, files->path(name));
                              if (!files->write(name, encoded.bytes)) return std::nullopt;
                              return std::move(encoded.layout);
                          });
    ++journalWrites_;
    std::optional<JournalText::Layout> written = co_await onDisk;
    if (!alive) co_return false;
    --journalWrites_;
    recordsWritten(name, written.has_value());
    if (!written) co_return false;
    journalText_.written(std::move(*written));
    // Purchases whose entry could not be saved before are on disk now.
    road_->markRecorded();
    co_return true;
}

void Store::writeJournalNow() {
    waitForDisk();
    auto encoded = journalText_.encodeOver(journal_, files_.path(journalFileName()));
    if (writeRecords(journalFileName(), encoded.bytes, {})) {
        journalText_.written(std::move(encoded.layout));
        // Purchases whose entry could not be saved before are on disk now.
        road_->markRecorded();
    }
}

QCoro::Task<bool> Store::writeOnDisk(QString name, QByteArray bytes) {
    QFuture<bool> onDisk = QtConcurrent::run(
        &diskThread_, [files = &files_, name, bytes] { return files->write(name, bytes); });
    co_return co_await onDisk;
}

QString Store::unsavedNote() const {
    if (unsaved_.isEmpty()) return QString();
    QStringList parts;
    for (auto it = unsaved_.cbegin(); it != unsaved_.cend(); ++it)
        parts << it.key() + QStringLiteral(" (") + it.value() + u')';
    return QStringLiteral("Nicht gespeichert: ") + parts.join(QStringLiteral(", ")) +
           QStringLiteral(". Die Daten bleiben im Speicher und werden beim nächsten Speichern "
                          "erneut geschrieben – bitte den Datenordner prüfen.");
}

QStringList Store::unsavedFiles() const {
    QStringList files = unsaved_.keys();
    if (settings_->unwritten()) files << QFileInfo(settings_->filePath()).fileName();
    return files;
}

QString Store::unsavedAtQuit() const {
    QStringList parts;
    if (const QString note = unsavedNote(); !note.isEmpty()) parts << note;
    if (const auto why = settings_->unwritten())
        parts << QStringLiteral("Die Einstellungen lassen sich nicht in %1 schreiben (%2).")
                     .arg(settings_->filePath(), *why);
    return parts.join(u' ');
}

QStringList Store::filesBeingSaved() const {
    QStringList files;
    for (auto it = mapWrites_.cbegin(); it != mapWrites_.cend(); ++it)
        files << it.key();
    if (itemDataDone_ != itemDataAsked_) files << QStringLiteral("artikeldaten.json");
    if (journalWrites_ > 0) files << journalFileName();
    if (historyRewriting_ || historyRewriteWanted_ || historySaveWaiting_)
        files << historyFileName();
    for (auto it = unsaved_.cbegin(); it != unsaved_.cend(); ++it) {
        if (!files.contains(it.key())) files << it.key();
    }
    return files;
}

QCoro::Task<bool> Store::saveBeforeQuit() {
    const Alive alive(this);
    // A label road under way ends first: an answer on its way is kept, not thrown away.
    if (isPrinting_) {
        co_await road_->turnsEnded();
        if (!alive) co_return false;
    }
    // Said while the disk takes its time; the window goes on painting meanwhile.
    const QStringList saving = filesBeingSaved();
    const QString savingText =
        QStringLiteral("Speichere %1 …").arg(saving.join(QStringLiteral(", ")));
    if (!saving.isEmpty()) setStatus(savingText, false);
    saveUnsavedMaps();
    settings_->sync();
    if (unsaved_.contains(journalFileName())) {
        co_await writeJournal();
        if (!alive) co_return false;
    }
    if (unsaved_.contains(PurchaseRecord::fileName())) {
        co_await road_->records().write();
        if (!alive) co_return false;
    }
    if (unsaved_.contains(historyFileName()) || historyRewriting_ || historySaveWaiting_) {
        if (unsaved_.contains(historyFileName())) saveHistoryOnly();
        co_await historySaved();
        if (!alive) co_return false;
    }
    co_await mapsSaved();
    if (!alive) co_return false;
    // Whatever else the disk's thread holds (a label, a journal written a moment ago).
    co_await filesWritten();
    if (!alive) co_return false;
    if (!saving.isEmpty() && status_ == savingText) setStatus(QString(), false);
    co_return unsavedFiles().isEmpty();
}

void Store::saveAtSessionEnd() {
    writeUnsavedMaps();
    settings_->sync();
    if (unsaved_.contains(journalFileName())) writeJournalNow();
    if (unsaved_.contains(PurchaseRecord::fileName())) {
        road_->records().write();
        waitForDisk();
    }
    // A rewrite on its worker is left to finish; the history's tail holds every purchase.
    const QString history = historyFileName();
    if (unsaved_.contains(history) && historyArrived_ && !historyRewriting_) {
        auto encoded = historyText_.encodeOver(history_, files_.path(history));
        if (files_.write(history, encoded.bytes,
                         QStringLiteral("Versand-Historie nicht gesichert: "))) {
            historyText_.written(std::move(encoded.layout));
            unsaved_.remove(history);
        } else {
            unsaved_.insert(history, files_.lastError(history));
        }
    }
    for (auto it = unsaved_.cbegin(); it != unsaved_.cend(); ++it)
        log(QStringLiteral("Sitzungsende: ") + it.key() + QStringLiteral(" nicht gespeichert (") +
            it.value() + u')');
}
