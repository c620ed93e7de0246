// The item maps of the data folder (learned rules, packaging assignments, item data, article
// names, the image list): read entry by entry, rewritten whole, and a failed write said in the
// window like one of the journal, kept in memory and asked about at quit.
#include "client/Alive.h"
#include "store/CoalescedWrite.h"
#include "store/JsonMaps.h"
#include "store/Store.h"

#include <QMetaObject>

namespace {

const QString rulesFile = QStringLiteral("regeln.json");
const QString envelopesFile = QStringLiteral("umschlaege.json");
const QString itemDataFile = QStringLiteral("artikeldaten.json");
const QString itemNamesFile = QStringLiteral("artikelnamen.json");
const QString imageCacheFile = QStringLiteral("bilder.json");

// The item maps as the seller's notices name them.
const QString rulesWhat = QStringLiteral("Gelernte Vorschläge");
const QString envelopesWhat = QStringLiteral("Verpackungen der Kombinationen");
const QString itemDataWhat = QStringLiteral("Artikeldaten");
const QString itemNamesWhat = QStringLiteral("Artikelnamen");
const QString imageCacheWhat = QStringLiteral("Bilderliste");

// Reads a map entry by entry. Read in part, the file is rewritten at once with the entries
// that read (its copy lies beside it): the maps are read again at every reload, and the
// seller should hear of the bad entries once, not at every start.
template <class T>
std::optional<QMap<QString, T>> readMap(DataFiles& files, const QString& name, const QString& what,
                                        JsonMaps::Entries<T> (*read)(QByteArrayView),
                                        QByteArray (*encode)(const QMap<QString, T>&), qint64 limit,
                                        bool& rewritten) {
    auto entries = files.readEach<JsonMaps::Entries<T>>(name, what, read, limit);
    if (!entries) return {};
    // Without a copy of the file beside it (the seller heard why) a rewrite could not keep it
    // aside either: it waits for the next change, and the seller hears of the map once.
    rewritten = (entries->dropped > 0 || !entries->refused.isEmpty()) && !files.isUnreadable(name);
    if (rewritten) files.write(name, encode(entries->entries));
    return std::move(entries->entries);
}

} // namespace

template <class T>
QMap<QString, T> Store::readItemMap(const QString& name, const QString& what,
                                    JsonMaps::Entries<T> (*read)(QByteArrayView),
                                    QByteArray (*encode)(const QMap<QString, T>&),
                                    const QMap<QString, T>& held) {
    // The learned rules are written on the disk's thread: a write still waiting there is on
    // disk before the file is read again.
    if (name == rulesFile) waitForDisk();
    // What memory holds is newer than a file whose last write failed: it is written again
    // first, and stays what counts while that fails too.
    if (unsaved_.contains(name) && !writeMap(name)) return held;
    bool rewritten = false;
    auto map = readMap(files_, name, what, read, encode, mapReadLimit, rewritten);
    if (rewritten) mapWritten(name);
    return std::move(map).value_or(QMap<QString, T>{});
}

void Store::mapWritten(const QString& name) {
    const QString error = files_.lastError(name);
    const QString told = unsavedMapNotices_.value(name);
    if (error.isEmpty()) {
        unsaved_.remove(name);
        // The notice of the failure goes with it.
        if (!told.isEmpty() && notices_.removeAll(told) > 0) markChanged(Change::notices);
        unsavedMapNotices_.remove(name);
        return;
    }
    unsaved_.insert(name, error);
    const QString notice = QStringLiteral("Nicht gespeichert: %1 (%2). Die Daten bleiben im "
                                          "Speicher und werden beim nächsten Speichern erneut "
                                          "geschrieben – bitte den Datenordner prüfen.")
                               .arg(name, error);
    // Once per cause: a failure told before stays as it was.
    if (notice == told) return;
    if (notices_.removeAll(told) > 0) markChanged(Change::notices);
    unsavedMapNotices_.insert(name, notice);
    addNotice(notice);
}

bool Store::writeMap(const QString& name) {
    if (name == rulesFile) {
        // A write of the rules still waiting on the disk's thread holds older content.
        waitForDisk();
        files_.write(rulesFile, JsonMaps::encodeTexts(rules_));
    }
    if (name == envelopesFile) files_.write(envelopesFile, JsonMaps::encodeTexts(envelopes_));
    if (name == itemNamesFile) files_.write(itemNamesFile, JsonMaps::encodeTexts(itemNames_));
    if (name == imageCacheFile) files_.write(imageCacheFile, JsonMaps::encodeTexts(imageCache_));
    if (name == itemDataFile) {
        saveItemData();
        waitForWrites();
    }
    mapWritten(name);
    return !unsaved_.contains(name);
}

void Store::writeUnsavedMaps() {
    waitForWrites();
    mapWritten(itemDataFile);
    for (const QString& name :
         {rulesFile, envelopesFile, itemDataFile, itemNamesFile, imageCacheFile}) {
        if (unsaved_.contains(name)) writeMap(name);
    }
}

void Store::saveRules() {
    // Learned with every purchase: written on the disk's thread, behind the purchase's own
    // files.
    [](Store* store, QByteArray bytes) -> QCoro::Task<void> {
        const Alive alive(store);
        co_await store->writeOnDisk(rulesFile, std::move(bytes));
        if (alive) store->mapWritten(rulesFile);
    }(this, JsonMaps::encodeTexts(rules_));
}

QMap<QString, QString> Store::readRules() {
    return readItemMap(rulesFile, rulesWhat, &JsonMaps::readTexts, &JsonMaps::encodeTexts, rules_);
}

QMap<QString, QString> Store::readEnvelopes() {
    return readItemMap(envelopesFile, envelopesWhat, &JsonMaps::readTexts, &JsonMaps::encodeTexts,
                       envelopes_);
}

bool Store::writeEnvelopes() {
    return writeMap(envelopesFile);
}

CoalescedWrite& Store::itemDataWriter() {
    if (!itemDataWrite_)
        // Each write's result reaches the window on the main thread.
        itemDataWrite_ = std::make_unique<CoalescedWrite>(files_, itemDataFile, [this] {
            QMetaObject::invokeMethod(
                this, [this] { mapWritten(itemDataFile); }, Qt::QueuedConnection);
        });
    return *itemDataWrite_;
}

void Store::waitForWrites() {
    if (itemDataWrite_) itemDataWrite_->wait();
    waitForDisk();
}

QMap<QString, ItemData> Store::readItemData() {
    // What a keystroke saved a moment ago is on disk before the file is read again.
    waitForWrites();
    mapWritten(itemDataFile);
    return readItemMap(itemDataFile, itemDataWhat, &JsonMaps::readItemData,
                       &JsonMaps::encodeItemData, itemData_);
}

void Store::saveItemData() {
    // Rewritten on every keystroke of a weight: the encoding and the synced write run on a
    // worker, from a copy of the data as it is now.
    itemDataWriter().save([data = itemData_] { return JsonMaps::encodeItemData(data); });
}

bool Store::writeItemData() {
    return writeMap(itemDataFile);
}

QMap<QString, QString> Store::readItemNames() {
    return readItemMap(itemNamesFile, itemNamesWhat, &JsonMaps::readTexts, &JsonMaps::encodeTexts,
                       itemNames_);
}

bool Store::writeItemNames() {
    return writeMap(itemNamesFile);
}

QMap<QString, QString> Store::readImageCache() {
    imageCache_ = readItemMap(imageCacheFile, imageCacheWhat, &JsonMaps::readTexts,
                              &JsonMaps::encodeTexts, imageCache_);
    return imageCache_;
}

bool Store::writeImageCache(const QMap<QString, QString>& cache) {
    imageCache_ = cache;
    return writeMap(imageCacheFile);
}
