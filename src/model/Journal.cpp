/*
 * Turns journal entries and their items into JSON and back. toJson() and read() mirror each other:
 * keys written unconditionally are required on reading, and those left out when absent are
 * optional. Single records and whole lists are handed to StoredJson. A key added later has to be
 * optional, or entries stored before it would no longer load.
 */
#include "model/Journal.h"

#include "model/StoredJson.h"

JsonValue JournalItem::toJson() const {
    JsonValue json = JsonValue::Object();
    json.insert(QStringLiteral("qty"), qty);
    json.insert(QStringLiteral("title"), title);
    json.insert(QStringLiteral("detail"), detail);
    StoredJson::insertIfPresent(json, "image", image);
    StoredJson::insertIfPresent(json, "attrs", attrs);
    StoredJson::insertIfPresent(json, "sku", sku);
    return json;
}

JournalItem JournalItem::read(const JsonValue& json, JsonRead::CodingPath& path) {
    JsonRead::Fields f(json, path);
    JournalItem item;
    item.qty = f.required<QString>("qty");
    item.title = f.required<QString>("title");
    item.detail = f.required<QString>("detail");
    item.image = f.optional<QString>("image");
    item.attrs = f.optional<QList<QString>>("attrs");
    item.sku = f.optional<QString>("sku");
    return item;
}

// For an item that stands alone, so the caller needs no CodingPath; read() continues the path of
// an enclosing record.
JournalItem JournalItem::fromJson(const JsonValue& json) {
    return StoredJson::readRecord<JournalItem>(json);
}

// value_or maps an absent text and an empty one to the same QString, so has_value() is hashed too
// and keeps them apart. Equal items must hash equally, so nothing may enter here that equality
// ignores.
size_t qHash(const JournalItem& item, size_t seed) {
    return qHashMulti(seed, item.qty, item.title, item.detail, item.image.value_or(QString()),
                      item.image.has_value(), item.attrs.value_or(QStringList()),
                      item.attrs.has_value(), item.sku.value_or(QString()), item.sku.has_value());
}

// The weekday is that of the local date: late Saturday evening in UTC can already be "SO" in
// Germany. The code holds no date, so the same seq on two Sundays gives the same code.
QString JournalEntry::makeCode(qint64 seq, const QDateTime& date) {
    // Sunday first, as the weekday numbers of the calendar count.
    static const char16_t* const abbreviations[] = {u"SO", u"MO", u"DI", u"MI",
                                                    u"DO", u"FR", u"SA"};
    // The remainder turns Sunday's 7 into index 0 and leaves Monday to Saturday at 1 to 6. An
    // invalid date has weekday 0 and also yields "SO", so the index stays in range.
    const int weekday = date.toLocalTime().date().dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    return QString::fromUtf16(abbreviations[weekday]) + u'-' + QString::number(seq);
}

JsonValue JournalEntry::toJson() const {
    JsonValue json = JsonValue::Object();
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("code"), code);
    json.insert(QStringLiteral("day"), day);
    json.insert(QStringLiteral("seq"), seq);
    json.insert(QStringLiteral("number"), number);
    json.insert(QStringLiteral("shop"), shop);
    json.insert(QStringLiteral("recipient"), recipient);
    json.insert(QStringLiteral("place"), place);
    json.insert(QStringLiteral("product"), product);
    json.insert(QStringLiteral("items"), StoredJson::value(items));
    json.insert(QStringLiteral("notes"), StoredJson::value(notes));
    json.insert(QStringLiteral("boughtAt"), StoredJson::value(boughtAt));
    StoredJson::insertIfPresent(json, "packedAt", packedAt);
    StoredJson::insertIfPresent(json, "mergedIds", mergedIds);
    StoredJson::insertIfPresent(json, "envelope", envelope);
    return json;
}

JournalEntry JournalEntry::read(const JsonValue& json, JsonRead::CodingPath& path) {
    JsonRead::Fields f(json, path);
    JournalEntry e;
    e.id = f.required<qint64>("id");
    e.code = f.required<QString>("code");
    e.day = f.required<QString>("day");
    e.seq = f.required<qint64>("seq");
    e.number = f.required<QString>("number");
    e.shop = f.required<QString>("shop");
    e.recipient = f.required<QString>("recipient");
    e.place = f.required<QString>("place");
    e.product = f.required<QString>("product");
    e.items = f.required<QList<JournalItem>>("items");
    e.notes = f.required<QList<QString>>("notes");
    // Accepts whole seconds with "Z" or an offset and gives UTC. Any other form fails, and the
    // entry with it.
    e.boughtAt = f.required<QDateTime>("boughtAt");
    // Must stay optional as in toJson(), which omits these three keys when they have no value.
    e.packedAt = f.optional<QDateTime>("packedAt");
    e.mergedIds = f.optional<QList<qint64>>("mergedIds");
    e.envelope = f.optional<QString>("envelope");
    return e;
}

JournalEntry JournalEntry::fromJson(const JsonValue& json) {
    return StoredJson::readRecord<JournalEntry>(json);
}

QByteArray JournalEntry::encodeList(const QList<JournalEntry>& list) {
    return StoredJson::encodeList(list, JsonValue::Layout::Compact, false);
}

QList<JournalEntry> JournalEntry::decodeList(QByteArrayView json) {
    return StoredJson::decodeList<JournalEntry>(json);
}

// Gives the Entries of StoredJson; decodeList() is for callers that want just the plain list.
StoredJson::Entries<JournalEntry> JournalEntry::readList(QByteArrayView json) {
    return StoredJson::readEntries<JournalEntry>(json);
}
