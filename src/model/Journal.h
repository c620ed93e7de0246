#pragma once

#include "model/Json.h"
#include "model/JsonRead.h"
#include "model/StoredJson.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One article line of a journal entry.
struct JournalItem {
    QString qty;
    QString title;
    QString detail;
    std::optional<QString> image;
    std::optional<QStringList> attrs;
    std::optional<QString> sku;

    JsonValue toJson() const;
    static JournalItem read(const JsonValue& json, JsonRead::CodingPath& path);
    // Throws DecodingError when a required key is missing or mistyped.
    static JournalItem fromJson(const JsonValue& json);

    bool operator==(const JournalItem&) const = default;
};

size_t qHash(const JournalItem& item, size_t seed = 0);

// One printed parcel of the journal, identified by the order id.
struct JournalEntry {
    qint64 id = 0;
    // The pack code, for example "SO-3".
    QString code;
    // The local purchase day "yyyy-MM-dd".
    QString day;
    qint64 seq = 0;
    QString number;
    QString shop;
    QString recipient;
    QString place;
    QString product;
    QList<JournalItem> items;
    QStringList notes;
    QDateTime boughtAt;
    std::optional<QDateTime> packedAt;
    std::optional<QList<qint64>> mergedIds;
    std::optional<QString> envelope;

    // The pack code: the local weekday ("SO", "MO", ... "SA"), "-", the running number.
    // (Named apart from the field `code` it computes.)
    static QString makeCode(qint64 seq, const QDateTime& date);

    JsonValue toJson() const;
    static JournalEntry read(const JsonValue& json, JsonRead::CodingPath& path);
    // Throws DecodingError when a required key is missing or mistyped.
    static JournalEntry fromJson(const JsonValue& json);
    // The journal file: compact, timestamps as ISO 8601 text.
    static QByteArray encodeList(const QList<JournalEntry>& list);
    // Throws DecodingError when the text or any entry does not read.
    static QList<JournalEntry> decodeList(QByteArrayView json);
    // Entry by entry: the entries that read, and how many did not. Throws DecodingError only
    // when the text is no JSON array.
    static StoredJson::Entries<JournalEntry> readList(QByteArrayView json);
};
