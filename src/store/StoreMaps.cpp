// The item maps of the data folder (learned rules, packaging assignments, item data, article
// names, the image list): read entry by entry, rewritten whole, and a failed write said in the
// window like one of the journal, kept in memory and asked about at quit.
#include "client/Alive.h"
#include "store/CoalescedWrite.h"
#include "store/JsonMaps.h"
#include "store/Store.h"

#include <QCoroSignal>
#include <QMetaObject>
#include <algorithm>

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
    // A write asked for and not yet ended holds what memory holds, newer than the file: the
    // file is read again once the write is through, never waited for here.
    if (mapBusy(name)) return held;
    // What memory holds is newer than a file whose last write failed too: it is written again
    // and stays what counts meanwhile.
    if (unsaved_.contains(name)) {
        saveMap(name);
        return held;
    }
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

QByteArray Store::encodedMap(const QString& name) const {
    if (name == rulesFile) return JsonMaps::encodeTexts(rules_);
    if (name == envelopesFile) return JsonMaps::encodeTexts(envelopes_);
    if (name == itemNamesFile) return JsonMaps::encodeTexts(itemNames_);
    if (name == imageCacheFile) return JsonMaps::encodeTexts(imageCache_);
    return JsonMaps::encodeItemData(itemData_);
}

bool Store::mapBusy(const QString& name) const {
    if (name == itemDataFile) return itemDataDone_ != itemDataAsked_;
    return mapWrites_.contains(name);
}

bool Store::mapsBusy() const {
    return !mapWrites_.isEmpty() || itemDataDone_ != itemDataAsked_;
}

QCoro::Task<void> Store::mapsSaved() {
    const Alive alive(this);
    while (alive && mapsBusy())
        co_await qCoro(this, &Store::mapWritesSettled);
}

void Store::saveMap(const QString& name) {
    if (name == itemDataFile)
        saveItemData();
    else
        saveMapBytes(name, encodedMap(name));
}

void Store::saveMapBytes(const QString& name, QByteArray bytes) {
    // Behind the purchase's own files on the disk's thread: a slow disk never holds the window.
    // The outcome counts once the last write asked for has ended; earlier ones are overtaken.
    ++mapWrites_[name];
    [](Store* store, QString name, QByteArray bytes) -> QCoro::Task<void> {
        const Alive alive(store);
        co_await store->writeOnDisk(name, std::move(bytes));
        if (!alive) co_return;
        if (--store->mapWrites_[name] > 0) co_return;
        store->mapWrites_.remove(name);
        store->mapWritten(name);
        if (!store->mapsBusy()) emit store->mapWritesSettled();
    }(this, name, std::move(bytes));
}

bool Store::writeMap(const QString& name) {
    // Whatever the workers still hold of the file is older: it lands first.
    waitForWrites();
    if (name == itemDataFile) {
        saveItemData();
        itemDataWriter().wait();
        itemDataDone_ = std::max(itemDataDone_, itemDataAsked_);
    } else {
        files_.write(name, encodedMap(name));
    }
    mapWritten(name);
    return !unsaved_.contains(name);
}

void Store::writeUnsavedMaps() {
    waitForWrites();
    // How the writes handed over went is known now, before their outcome reaches this thread.
    for (auto it = mapWrites_.cbegin(); it != mapWrites_.cend(); ++it)
        mapWritten(it.key());
    if (itemDataWrite_) {
        itemDataDone_ = std::max(itemDataDone_, itemDataAsked_);
        mapWritten(itemDataFile);
    }
    for (const QString& name :
         {rulesFile, envelopesFile, itemDataFile, itemNamesFile, imageCacheFile}) {
        if (unsaved_.contains(name)) writeMap(name);
    }
}

void Store::saveUnsavedMaps() {
    // Also behind a write of the map still under way: that one may have been asked for before
    // the folder took writes again, and the last write's outcome is what counts.
    for (const QString& name :
         {rulesFile, envelopesFile, itemDataFile, itemNamesFile, imageCacheFile}) {
        if (unsaved_.contains(name)) saveMap(name);
    }
}

void Store::saveEnvelopes() {
    saveMap(envelopesFile);
}

void Store::saveItemNames() {
    saveMap(itemNamesFile);
}

void Store::saveImageCache() {
    saveMap(imageCacheFile);
}

void Store::saveRules() {
    // Learned with every purchase: written on the disk's thread, behind the purchase's own
    // files.
    saveMap(rulesFile);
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
        // Each write's result reaches the window on the main thread, with the save it wrote.
        itemDataWrite_ = std::make_unique<CoalescedWrite>(files_, itemDataFile, [this] {
            const quint64 written = itemDataWriting_.load();
            QMetaObject::invokeMethod(
                this,
                [this, written] {
                    itemDataDone_ = std::max(itemDataDone_, written);
                    // A later save still to be written decides what counts.
                    if (mapBusy(itemDataFile)) return;
                    mapWritten(itemDataFile);
                    if (!mapsBusy()) emit mapWritesSettled();
                },
                Qt::QueuedConnection);
        });
    return *itemDataWrite_;
}

void Store::waitForWrites() {
    if (itemDataWrite_) itemDataWrite_->wait();
    waitForDisk();
}

QMap<QString, ItemData> Store::readItemData() {
    return readItemMap(itemDataFile, itemDataWhat, &JsonMaps::readItemData,
                       &JsonMaps::encodeItemData, itemData_);
}

void Store::saveItemData() {
    // Rewritten on every change of a weight: the encoding and the synced write run on a
    // worker, from a copy of the data as it is now.
    const quint64 save = ++itemDataAsked_;
    itemDataWriter().save([data = itemData_, save, writing = &itemDataWriting_] {
        writing->store(save);
        return JsonMaps::encodeItemData(data);
    });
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
