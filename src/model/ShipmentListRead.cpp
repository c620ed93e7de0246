// Reading the history file. It is read once at every start and holds up to a hundred thousand
// entries, so its records are taken straight from the parsed document: texts become strings
// without a JSON value in between, the texts that repeat (carriers, shops, regular customers,
// item lines) are looked up by their bytes and held once, and the records are converted on
// several threads. Whatever is not of the expected type goes through the
// general reader, so every error reads exactly as that reader gives it.
#include "model/Dates.h"
#include "model/JsonDocument.h"
#include "model/Shipment.h"

#include <QHashFunctions>
#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Element = simdjson::dom::element;
using Type = simdjson::dom::element_type;

// The keys Shipment::read asks for, in the order of `Slot`.
constexpr std::string_view keys[] = {
    "orderId",    "number",      "recipient", "boughtAt",    "carrier", "productId", "productName",
    "shippingId", "trackingUrl", "labelFile", "weightGrams", "code",    "shop",      "items"};
enum Slot {
    orderId,
    number,
    recipient,
    boughtAt,
    carrier,
    productId,
    productName,
    shippingId,
    trackingUrl,
    labelFile,
    weightGrams,
    code,
    shop,
    items,
    slotCount
};

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The texts met by all converting threads, each held once: without it every thread would keep
// its own copy of each carrier, shop and regular customer. Asked only for what a thread meets
// the first time; kept in shards with a lock each, as the threads meet most texts at about the
// same time and one lock would have them wait in line. Keeps its own copy of the bytes: a
// thread parses its next piece where it parsed the last one.
class AllTexts {
public:
    struct Known {
        // Lives as long as the table.
        std::string_view bytes;
        QString text;
    };

    // `hash`: the bytes' qHashBits.
    Known operator()(std::string_view utf8, size_t hash) {
        Shard& shard = shards[hash % shards.size()];
        const std::scoped_lock lock(shard.mutex);
        auto known = shard.texts.find(utf8);
        if (known == shard.texts.end())
            known = shard.texts.emplace(std::pmr::string(utf8, &shard.blocks), text(utf8)).first;
        return {known->first, known->second};
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const {
            return qHashBits(bytes.data(), bytes.size());
        }
    };
    struct Shard {
        std::mutex mutex;
        // Its nodes and copies in blocks of their own, as SharedLists keeps its table.
        std::pmr::monotonic_buffer_resource blocks{16 * 1024};
        std::pmr::unordered_map<std::pmr::string, QString, Hash, std::equal_to<>> texts{&blocks};
    };

    std::array<Shard, 61> shards;
};

// The texts that repeat from entry to entry, known by their bytes: one thread's look-ups in
// front of the table of all threads. Open addressing over one array: a long history looks texts
// up a million times, and a table of nodes costs a cache miss or two for each.
class SharedTexts {
public:
    explicit SharedTexts(AllTexts& all) : all(all) {}

    const QString& operator()(std::string_view utf8) {
        if ((used + 1) * 2 > table.size()) grow();
        const size_t hash = qHashBits(utf8.data(), utf8.size());
        for (size_t i = hash & (table.size() - 1);; i = (i + 1) & (table.size() - 1)) {
            Entry& slot = table[i];
            if (!slot.filled) {
                AllTexts::Known known = all(utf8, hash);
                slot = {hash, known.bytes, std::move(known.text), true};
                ++used;
                return slot.text;
            }
            if (slot.hash == hash && slot.bytes == utf8) return slot.text;
        }
    }

private:
    struct Entry {
        size_t hash = 0;
        // Held by the table of all threads, which outlives this one.
        std::string_view bytes;
        QString text;
        bool filled = false;
    };

    void grow() {
        std::vector<Entry> old(table.empty() ? 512 : table.size() * 2);
        old.swap(table);
        for (Entry& entry : old) {
            if (!entry.filled) continue;
            size_t i = entry.hash & (table.size() - 1);
            while (table[i].filled)
                i = (i + 1) & (table.size() - 1);
            table[i] = std::move(entry);
        }
    }

    AllTexts& all;
    std::vector<Entry> table;
    size_t used = 0;
};

// Equal item lists share one list; their lines are shared texts, so a list is known by where
// its lines' texts lie. The table lives in blocks of its own: spread between the entries it
// would leave holes in the memory of the history once it is gone.
class SharedLists {
public:
    void share(QStringList& lines) {
        key.clear();
        for (const QString& line : std::as_const(lines)) {
            const QChar* where = line.constData();
            key.append(reinterpret_cast<const char*>(&where), sizeof where);
        }
        const auto known = lists.find(std::string_view(key));
        if (known != lists.end())
            lines = known->second;
        else
            lists.emplace(std::string_view(key), lines);
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const {
            return qHashBits(bytes.data(), bytes.size());
        }
    };

    std::string key;
    std::pmr::monotonic_buffer_resource blocks{64 * 1024};
    std::pmr::unordered_map<std::pmr::string, QStringList, Hash, std::equal_to<>> lists{&blocks};
};

// Converts the records of a history document into entries, one thread's share of them.
class Converter {
public:
    explicit Converter(AllTexts& all) : texts(all) {}

private:
    using Members = std::array<std::optional<Element>, slotCount>;

    template <class Read>
    auto required(const Members& members, Slot slot, JsonRead::CodingPath& path, Read read) {
        const std::optional<Element>& member = members[slot];
        path.push(keys[slot].data());
        if (!member || member->is_null()) path.fail(QStringLiteral("Pflichtfeld fehlt"));
        auto result = (this->*read)(*member, path);
        path.pop();
        return result;
    }

    template <class Read>
    auto optional(const Members& members, Slot slot, JsonRead::CodingPath& path, Read read)
        -> std::optional<decltype((this->*read)(*members[slot], path))> {
        const std::optional<Element>& member = members[slot];
        if (!member || member->is_null()) return std::nullopt;
        path.push(keys[slot].data());
        auto result = (this->*read)(*member, path);
        path.pop();
        return result;
    }

    // The general reader's reading of a value of another type than the usual one.
    template <class T> static T general(Element element, JsonRead::CodingPath& path) {
        return JsonRead::Read<T>::read(Json::valueOf(element), path);
    }

    qint64 integer(Element element, JsonRead::CodingPath& path) {
        if (element.type() == Type::INT64) return element.get_int64().value_unsafe();
        return general<qint64>(element, path);
    }

    double number(Element element, JsonRead::CodingPath& path) {
        if (element.type() == Type::DOUBLE) return element.get_double().value_unsafe();
        if (element.type() == Type::INT64) return double(element.get_int64().value_unsafe());
        return general<double>(element, path);
    }

    QString ownText(Element element, JsonRead::CodingPath& path) {
        if (element.type() == Type::STRING) return text(element.get_string().value_unsafe());
        return general<QString>(element, path);
    }

    QString sharedText(Element element, JsonRead::CodingPath& path) {
        if (element.type() == Type::STRING) return texts(element.get_string().value_unsafe());
        return general<QString>(element, path);
    }

    QDateTime time(Element element, JsonRead::CodingPath& path) {
        if (element.type() == Type::STRING)
            if (auto read = Dates::parseIsoTimestampUtf8(element.get_string().value_unsafe()))
                return *read;
        return general<QDateTime>(element, path);
    }

    QStringList lines(Element element, JsonRead::CodingPath& path) {
        simdjson::dom::array array;
        if (!element.get(array)) {
            QStringList result;
            result.reserve(qsizetype(array.size()));
            for (const Element line : array) {
                if (line.type() != Type::STRING) return general<QStringList>(element, path);
                result.append(texts(line.get_string().value_unsafe()));
            }
            return result;
        }
        return general<QStringList>(element, path);
    }

public:
    // Fails with the path and cause the general reader gives.
    Shipment read(Element element, size_t index) {
        JsonRead::CodingPath path;
        path.push(qsizetype(index));
        simdjson::dom::object object;
        if (element.get(object)) path.fail(QStringLiteral("Objekt erwartet"));
        Members members;
        for (const simdjson::dom::key_value_pair member : object) {
            for (size_t slot = 0; slot < slotCount; ++slot) {
                if (member.key.size() != keys[slot].size() || member.key != keys[slot]) continue;
                // The last one when a key repeats, as the general reader does.
                members[slot] = member.value;
                break;
            }
        }
        Shipment s;
        s.orderId = required(members, Slot::orderId, path, &Converter::integer);
        s.number = required(members, Slot::number, path, &Converter::ownText);
        s.recipient = required(members, Slot::recipient, path, &Converter::sharedText);
        s.boughtAt = required(members, Slot::boughtAt, path, &Converter::time);
        s.carrier = optional(members, Slot::carrier, path, &Converter::sharedText);
        s.productId = required(members, Slot::productId, path, &Converter::sharedText);
        s.productName = required(members, Slot::productName, path, &Converter::sharedText);
        s.shippingId = optional(members, Slot::shippingId, path, &Converter::ownText);
        s.trackingUrl = optional(members, Slot::trackingUrl, path, &Converter::ownText);
        s.labelFile = required(members, Slot::labelFile, path, &Converter::ownText);
        s.weightGrams = optional(members, Slot::weightGrams, path, &Converter::number);
        s.code = required(members, Slot::code, path, &Converter::sharedText);
        s.shop = optional(members, Slot::shop, path, &Converter::sharedText);
        s.items = optional(members, Slot::items, path, &Converter::lines);
        if (s.items) lists.share(*s.items);
        return s;
    }

private:
    SharedTexts texts;
    SharedLists lists;
};

// The first entry of its share that did not read, in strict reading.
struct Failure {
    size_t index;
    DecodingError error;
};

} // namespace

StoredJson::Entries<Shipment> Shipment::readRecords(QByteArrayView json, bool strict,
                                                    const std::function<void()>& parsed) {
    // Each entry converted goes to its own place; entries that did not read leave theirs
    // empty and are taken out afterwards, so the order stays the file's.
    QList<Shipment> entries;
    Shipment* places = nullptr;
    std::vector<char> read;
    // In strict reading, the runs after a failure are passed over: only the first failure in
    // the file's order is told.
    std::atomic<size_t> firstFailed{0};
    std::mutex failuresLock;
    std::vector<Failure> failures;
    AllTexts texts;
    const auto begin = [&](size_t count) {
        entries = QList<Shipment>(qsizetype(count));
        places = entries.data();
        read.assign(count, 0);
        firstFailed = count;
        failures.clear();
    };
    const auto makeReader = [&]() -> Json::RunReader {
        return [&, converter = std::make_shared<Converter>(texts)](const Json::Run& run) {
            if (strict && run.first > firstFailed) return false;
            for (size_t k = 0; k < run.elements.size(); ++k) {
                const size_t i = run.first + k;
                try {
                    places[i] = converter->read(run.elements[k], i);
                    read[i] = 1;
                } catch (const DecodingError& error) {
                    if (!strict) continue;
                    const std::scoped_lock lock(failuresLock);
                    failures.push_back({i, error});
                    size_t seen = firstFailed;
                    while (i < seen && !firstFailed.compare_exchange_weak(seen, i)) {
                    }
                    return false;
                }
            }
            return true;
        };
    };
    if (!Json::withElements(json, begin, makeReader, parsed))
        JsonRead::CodingPath().fail(QStringLiteral("Liste erwartet"));
    if (!failures.empty()) {
        throw std::min_element(failures.begin(), failures.end(),
                               [](const Failure& a, const Failure& b) { return a.index < b.index; })
            ->error;
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (!read[size_t(i)]) continue;
        if (i != kept) places[kept] = std::move(places[i]);
        ++kept;
    }
    StoredJson::Entries<Shipment> result;
    result.dropped = entries.size() - kept;
    entries.resize(kept);
    result.entries = std::move(entries);
    return result;
}
