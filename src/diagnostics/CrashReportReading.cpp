// Picking the pending reports and boiling one down to its digest.
#include "diagnostics/CrashReporter.h"
#include "model/Text.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Null in, null out: lookups can be chained through absent parts of a report without a check at
// each step.
const JsonValue* member(const JsonValue* object, const char* key) {
    return object ? object->find(QLatin1StringView(key)) : nullptr;
}

// A member of the wrong type counts as absent, so callers only test for null.
const JsonValue* objectMember(const JsonValue* object, const char* key) {
    const JsonValue* value = member(object, key);
    return value && value->isObject() ? value : nullptr;
}

QString stringOr(const JsonValue* value, const QString& fallback = {}) {
    return value && value->string() ? *value->string() : fallback;
}

// The elements of an array of objects; empty for anything else (also when one element is
// no object, so that indices into the list never shift).
std::vector<const JsonValue*> objects(const JsonValue* array) {
    std::vector<const JsonValue*> list;
    if (!array || !array->array()) return list;
    for (const JsonValue& element : *array->array()) {
        if (!element.isObject()) return {};
        list.push_back(&element);
    }
    return list;
}

// An absent value adds no key at all. A present one is copied with whatever type it has,
// unchecked.
void copy(JsonValue& into, const char* key, const JsonValue* value) {
    if (value) into.insert(QString::fromLatin1(key), *value);
}

// The application-specific information: every string of `asi`, by key, " | "-joined; else
// the termination's indicator.
QString reasonOf(const JsonValue* asi, const JsonValue* termination) {
    QStringList strings;
    if (asi && asi->isObject()) {
        std::vector<const JsonValue::Member*> entries;
        for (const JsonValue::Member& entry : *asi->object())
            entries.push_back(&entry);
        // Sorting by key makes the text independent of the order in the file: {"b": ["x"], "a":
        // ["y", "z"]} gives "y | z | x".
        std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
            return Text::compareCodePoints(a->first, b->first) < 0;
        });
        for (const JsonValue::Member* entry : entries) {
            if (const JsonValue::Array* list = entry->second.array()) {
                for (const JsonValue& element : *list) {
                    if (element.string()) strings << *element.string();
                }
            } else if (entry->second.string()) {
                strings << *entry->second.string();
            }
        }
    }
    if (!strings.isEmpty()) return strings.join(QStringLiteral(" | "));
    return stringOr(member(termination, "indicator"));
}

} // namespace

// Returns the paths of the newest reports, at most maxReports, oldest first. The order matters to
// the caller: run() moves its watermark forward after each report, so a newer one handled first
// would hide the older ones if the run then stopped.
QStringList CrashReporter::pending(const QString& folder, const QDateTime& after,
                                   const QDateTime& now) {
    const QDateTime oldest = now.addSecs(-maxAgeSeconds);
    std::vector<std::pair<QDateTime, QString>> kept;
    // Without QDir::System the list holds no FIFO, socket or device; links are left out too.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix() != u"ips" || !entry.fileName().startsWith(QStringLiteral("Stapelmaus-")))
            continue;
        if (entry.isSymLink() || !entry.isFile()) continue;
        const QDateTime modified = entry.lastModified();
        // Both bounds are exclusive: a file exactly as old as the watermark counts as dealt with,
        // and one exactly at the age limit is too old.
        if (!modified.isValid() || modified <= after || modified <= oldest) continue;
        kept.emplace_back(modified, entry.absoluteFilePath());
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList newest;
    // The surplus is cut from the front, where the oldest are: with 7 kept and a limit of 5, the
    // list starts at index 2.
    const size_t first = kept.size() > size_t(maxReports) ? kept.size() - maxReports : 0;
    for (size_t i = first; i < kept.size(); ++i)
        newest << kept[i].second;
    return newest;
}

// A report is two JSON documents: the first line is the header, the rest the body. Gives the
// digest's `meta` object and its `stack` array, or nothing when either part does not parse or is
// no object, the exception is missing, or the bundle id is another one. Apart from these, missing
// fields are tolerated and just left out. Fields are picked by name, so anything else in the
// report stays out of the digest.
std::optional<std::pair<JsonValue, JsonValue>> CrashReporter::report(const QString& ips,
                                                                     const QString& bundleID) {
    const qsizetype lineFeed = ips.indexOf(u'\n');
    if (lineFeed < 0) return std::nullopt;
    JsonValue header;
    JsonValue body;
    try {
        header = Json::parse(ips.left(lineFeed).toUtf8());
        // The rest still begins with the line feed, which JSON allows as leading whitespace.
        body = Json::parse(ips.mid(lineFeed).toUtf8());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (!header.isObject() || !body.isObject()) return std::nullopt;
    const JsonValue* exception = objectMember(&body, "exception");
    if (!exception) return std::nullopt;
    const JsonValue* bundle = member(&header, "bundleID");
    if (!bundle || !bundle->string() || *bundle->string() != bundleID) return std::nullopt;

    const std::vector<const JsonValue*> images = objects(member(&body, "usedImages"));
    const JsonValue* termination = objectMember(&body, "termination");

    JsonValue meta(JsonValue::Object{});
    copy(meta, "appVersion", member(&header, "app_version"));
    copy(meta, "appBuildVersion", member(&header, "build_version"));
    copy(meta, "osVersion", member(&header, "os_version"));
    copy(meta, "incident", member(&header, "incident_id"));
    copy(meta, "deviceType", member(&body, "modelCode"));
    copy(meta, "platformArchitecture", member(&body, "cpuType"));
    copy(meta, "exceptionName", member(exception, "type"));
    copy(meta, "signalName", member(exception, "signal"));
    // The code is a signal number only in the SIGNAL namespace; elsewhere it means something else
    // and is left out.
    if (termination && stringOr(member(termination, "namespace")) == u"SIGNAL") {
        const JsonValue* code = member(termination, "code");
        if (code && code->type() == JsonValue::Type::Integer)
            meta.insert(QStringLiteral("signal"), *code->toInteger());
    }
    // Type "EXC_CRASH", signal "SIGABRT" and the information "x" give "EXC_CRASH SIGABRT: x".
    // Absent parts become empty strings, but the separators stay.
    const QString reason = stringOr(member(exception, "type")) + u' ' +
                           stringOr(member(exception, "signal")) + QStringLiteral(": ") +
                           reasonOf(member(&body, "asi"), termination);
    meta.insert(QStringLiteral("terminationReason"),
                Text::leadingCharacters(reason, maxReasonCharacters));
    for (const JsonValue* image : images) {
        const JsonValue* name = member(image, "name");
        if (name && name->string() && *name->string() == u"Stapelmaus") {
            copy(meta, "binaryUUID", member(image, "uuid"));
            break;
        }
    }

    const std::vector<const JsonValue*> threads = objects(member(&body, "threads"));
    const JsonValue* crashed = nullptr;
    const JsonValue* faulting = member(&body, "faultingThread");
    // An integer index decides alone: when it is out of range no thread is chosen, and the
    // "triggered" flags are not consulted. They serve only when the index is missing or not an
    // integer.
    if (faulting && faulting->type() == JsonValue::Type::Integer) {
        const qint64 index = *faulting->toInteger();
        if (index >= 0 && index < qint64(threads.size())) crashed = threads[size_t(index)];
    } else {
        for (const JsonValue* thread : threads) {
            const JsonValue* triggered = member(thread, "triggered");
            if (triggered && triggered->toBool() == true) {
                crashed = thread;
                break;
            }
        }
    }

    JsonValue::Array stack;
    // Without a crashed thread the lookup gives null and the list is empty, so the report still
    // goes out, with an empty stack. Otherwise the first maxFrames frames are kept in file order.
    for (const JsonValue* frame : objects(member(crashed, "frames"))) {
        if (stack.size() == size_t(maxFrames)) break;
        JsonValue element(JsonValue::Object{});
        const JsonValue* index = member(frame, "imageIndex");
        if (index && index->type() == JsonValue::Type::Integer) {
            // The index counts into the report's own image list, which is why objects() drops a
            // whole list rather than skip an element. A frame with an index out of range keeps its
            // other fields and only lacks "binaryName".
            const qint64 i = *index->toInteger();
            if (i >= 0 && i < qint64(images.size()))
                copy(element, "binaryName", member(images[size_t(i)], "name"));
        }
        copy(element, "symbol", member(frame, "symbol"));
        copy(element, "offset", member(frame, "imageOffset"));
        copy(element, "symbolLocation", member(frame, "symbolLocation"));
        stack.push_back(std::move(element));
    }
    return std::make_pair(std::move(meta), JsonValue(std::move(stack)));
}
