// The files of the data folder that mirror a value of the store: their names, forms and
// the small operations that move a value between memory and its file.
#include "store/JsonMaps.h"
#include "store/Store.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Packed journal entries bought this long ago or earlier are dropped at start.
constexpr qint64 journalKeepSeconds = 21 * 24 * 3600;

const QString rulesFile = QStringLiteral("regeln.json");
const QString envelopesFile = QStringLiteral("umschlaege.json");
const QString itemDataFile = QStringLiteral("artikeldaten.json");
const QString itemNamesFile = QStringLiteral("artikelnamen.json");
const QString imageCacheFile = QStringLiteral("bilder.json");

template <class T>
std::optional<T> decodeOrNothing(T (*decode)(QByteArrayView), const QByteArray& b) {
    try {
        return decode(b);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

QString Store::journalFileName() const {
    return m_demo ? QStringLiteral("journal-demo.json") : QStringLiteral("journal.json");
}

QString Store::historyFileName() const {
    return m_demo ? QStringLiteral("brunsel-demo.json") : QStringLiteral("brunsel.json");
}

void Store::loadJournal() {
    const auto all = m_files.read<QList<JournalEntry>>(journalFileName(), [](const QByteArray& b) {
        return decodeOrNothing(&JournalEntry::decodeList, b);
    });
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-journalKeepSeconds);
    QList<JournalEntry> kept;
    for (const JournalEntry& entry : all.value_or(QList<JournalEntry>{})) {
        if (!entry.packedAt || entry.boughtAt > cutoff) kept.append(entry);
    }
    m_journal = std::move(kept);
    markChanged(Change::journal);
}

void Store::saveJournal() {
    writeRecords(journalFileName(), m_journalText.encode(m_journal), {});
    if (m_unsaved.contains(historyFileName())) saveHistoryOnly();
}

QList<Shipment> Store::readHistory() {
    return m_files
        .read<QList<Shipment>>(
            historyFileName(),
            [](const QByteArray& b) { return decodeOrNothing(&Shipment::decodeList, b); })
        .value_or(QList<Shipment>{});
}

void Store::saveHistory() {
    saveHistoryOnly();
    if (m_unsaved.contains(journalFileName()))
        writeRecords(journalFileName(), m_journalText.encode(m_journal), {});
}

QCoro::Task<void> Store::readHistoryOffThread() {
    struct Read {
        SafeFile::ReadResult file;
        std::optional<QList<Shipment>> history;
        QStringList index;
    };
    m_historyArrived = false;
    QPointer<Store> self(this);
    const QString name = historyFileName();
    // A long history takes a good part of a second to read and index: the window and the
    // queue do not wait for it.
    const QFuture<Read> reading = QtConcurrent::run([path = m_files.path(name)] {
        Read read;
        read.file = SafeFile::read(path);
        if (read.file.status == SafeFile::ReadResult::ok) {
            read.history = decodeOrNothing(&Shipment::decodeList, read.file.bytes);
            read.file.bytes.clear();
            if (read.history) {
                read.index.reserve(read.history->size());
                for (const Shipment& shipment : std::as_const(*read.history))
                    read.index.append(shipment.searchLine());
            }
        }
        return read;
    });
    Read read = co_await reading;
    if (!self) co_return;
    const bool wasRead = read.file.status == SafeFile::ReadResult::ok;
    m_files.accept(name, std::move(read.file));
    if (wasRead && !read.history) m_files.markUnreadable(name);
    QList<Shipment> history = read.history.value_or(QList<Shipment>{});
    // Purchases made while it was read follow the file's entries.
    history += m_history;
    read.index += m_searchIndex;
    m_history = std::move(history);
    m_searchIndex = std::move(read.index);
    m_historyArrived = true;
    markChanged(Change::history);
    if (m_historySaveWaiting) {
        m_historySaveWaiting = false;
        saveHistory();
    }
    emit historyLoaded();
}

QCoro::Task<void> Store::historyReady() {
    if (!m_historyArrived) co_await qCoro(this, &Store::historyLoaded);
}

void Store::saveHistoryOnly() {
    if (!m_historyArrived) {
        m_historySaveWaiting = true;
        return;
    }
    writeRecords(historyFileName(), m_historyText.encode(m_history),
                 QStringLiteral("Versand-Historie nicht gesichert: "));
}

// The journal and the history hold the records of paid labels: a failed write of either is
// said in the status line, and whichever is behind is written again with the next save of
// either, from what is still in memory.
void Store::writeRecords(const QString& file, const QByteArray& bytes, const QString& prefix) {
    if (m_files.write(file, bytes, prefix)) {
        m_unsaved.remove(file);
        return;
    }
    m_unsaved.insert(file, m_files.lastError());
    setStatus(unsavedNote(), true);
}

QString Store::unsavedNote() const {
    if (m_unsaved.isEmpty()) return QString();
    QStringList parts;
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it)
        parts << it.key() + QStringLiteral(" (") + it.value() + u')';
    return QStringLiteral("Nicht gespeichert: ") + parts.join(QStringLiteral(", ")) +
           QStringLiteral(". Die Daten bleiben im Speicher und werden beim nächsten Speichern "
                          "erneut geschrieben – bitte den Datenordner prüfen.");
}

void Store::saveRules() {
    m_files.write(rulesFile, JsonMaps::encodeTexts(m_rules));
}

QMap<QString, QString> Store::readRules() {
    return m_files.read<QMap<QString, QString>>(rulesFile, &JsonMaps::decodeTexts)
        .value_or(QMap<QString, QString>{});
}

QMap<QString, QString> Store::readEnvelopes() {
    return m_files.read<QMap<QString, QString>>(envelopesFile, &JsonMaps::decodeTexts)
        .value_or(QMap<QString, QString>{});
}

bool Store::writeEnvelopes() {
    return m_files.write(envelopesFile, JsonMaps::encodeTexts(m_envelopes));
}

QMap<QString, ItemData> Store::readItemData() {
    return m_files.read<QMap<QString, ItemData>>(itemDataFile, &JsonMaps::decodeItemData)
        .value_or(QMap<QString, ItemData>{});
}

bool Store::writeItemData() {
    return m_files.write(itemDataFile, JsonMaps::encodeItemData(m_itemData));
}

QMap<QString, QString> Store::readItemNames() {
    return m_files.read<QMap<QString, QString>>(itemNamesFile, &JsonMaps::decodeTexts)
        .value_or(QMap<QString, QString>{});
}

bool Store::writeItemNames() {
    return m_files.write(itemNamesFile, JsonMaps::encodeTexts(m_itemNames));
}

QMap<QString, QString> Store::readImageCache() {
    return m_files.read<QMap<QString, QString>>(imageCacheFile, &JsonMaps::decodeTexts)
        .value_or(QMap<QString, QString>{});
}

bool Store::writeImageCache(const QMap<QString, QString>& cache) {
    return m_files.write(imageCacheFile, JsonMaps::encodeTexts(cache));
}
