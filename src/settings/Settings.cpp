/*
 * Offers typed settings on top of one INI file. Keys named by keepForRun() live only in
 * runValues_; the others live in QSettings, or in memory_ when SettingsFile::prepare() rules the
 * file out, and registered defaults answer for what is not held. The typed getters build on
 * value() and convert, since an INI file gives back mostly texts; the typed setters end in
 * setValue(). Changes reach the disk through sync(), called directly, by the event filter in place
 * of QSettings' own delayed write, or by the retry timer after a failure.
 */
#include "settings/Settings.h"

#include "model/SafeFile.h"
#include "settings/SettingsFile.h"

#include <QEvent>
#include <QStandardPaths>
#include <utility>

namespace {

// On Linux "Stapelmaus" usually gives ~/.config/Stapelmaus/Stapelmaus.conf. The generic location
// does not depend on the application name set in Qt.
QString configFile(const QString& name) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + name +
           u'/' + name + QStringLiteral(".conf");
}

// Strict on purpose of telling types apart: a bool is refused rather than read as 0 or 1, and a
// text must be a whole number throughout, so "42" gives 42 while "4.5" and "42 mm" give nothing.
std::optional<qint64> toInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return std::nullopt;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return v.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const auto u = v.toULongLong();
        // Larger values would turn negative in the signed type.
        if (u > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (d != double(qint64(d))) return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// An INI file cannot tell a one-element list from a plain text, and keeps no empty list;
// the value comes back as a text, a list of texts, or a list of variants.
std::optional<QVariantList> toList(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QStringList: {
        QVariantList out;
        for (const auto& s : v.toStringList())
            out.append(s);
        return out;
    }
    case QMetaType::QVariantList:
        return v.toList();
    case QMetaType::QString: {
        const QString s = v.toString();
        // An empty text stands for the empty list. Taken as one element it would make integers()
        // fail, since "" is no number.
        if (s.isEmpty()) return QVariantList{};
        return QVariantList{s};
    }
    // A key with neither a value nor a default ends here too, so callers can tell a missing list
    // from an empty one.
    default:
        return std::nullopt;
    }
}

QString unwritableNote(const QString& path, const QString& cause) {
    return QStringLiteral("Die Einstellungsdatei %1 lässt sich nicht schreiben (%2). Die "
                          "Einstellungen gelten darum nur bis zum Beenden und werden nicht "
                          "gespeichert.")
        .arg(path, cause);
}

} // namespace

Settings::Settings(const QString& filePath, QObject* parent)
    : QObject(parent)
    , filePath_(filePath)
    , defaults_(SettingsKeys::defaults()) {
    // QSettings reads the file as it is made.
    const SettingsFile::Opening opening = SettingsFile::prepare(filePath);
    fileNote_ = opening.note;
    // From here on settings_ stays null and values live in memory_ only. This is why the methods
    // below test settings_ before using it.
    if (!opening.useFile) return;
    // Owned by the unique_ptr although it also has a parent: members are destroyed before the
    // QObject base, and the deleted child takes itself off the parent's list, so it is not deleted
    // twice.
    settings_ = std::make_unique<QSettings>(filePath, QSettings::IniFormat, this);
    // Its own write after a change comes through sync(), which checks it.
    settings_->installEventFilter(this);
    if (const auto cause = SettingsFile::unwritable(filePath)) {
        const QString note = unwritableNote(filePath, *cause);
        // Entered as already told, because fileNote_ carries it; otherwise the first failed sync()
        // would announce the same note again.
        toldNotes_.append(note);
        fileNote_ = fileNote_ ? *fileNote_ + u' ' + note : note;
    }
    // Changes that could not be written are tried again as soon as the folder takes them.
    retry_.setInterval(retryMs);
    // Started by a failed sync() and stopped by one that succeeds. Asking unwritable() first
    // avoids a write attempt that is bound to fail.
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (!SettingsFile::unwritable(filePath_)) sync();
    });
}

Settings::~Settings() = default;

QString Settings::standardFile() {
    return configFile(QStringLiteral("Stapelmaus"));
}

QString Settings::predecessorFile() {
    return configFile(QStringLiteral("Brunsel"));
}

// Created at the first call and never deleted, so code running late at exit does not meet a
// destroyed object. Its destructor therefore never flushes anything: pending changes need the
// event loop or a sync().
Settings& Settings::shared() {
    static Settings* instance = new Settings(standardFile());
    return *instance;
}

QString Settings::filePath() const {
    return filePath_;
}

// A later registration replaces an earlier one for the same key; stored values are left alone.
void Settings::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        defaults_.insert(it.key(), it.value());
}

QVariant Settings::registeredDefault(const QString& key) const {
    return defaults_.value(key);
}

// Defaults do not count as contained. A run key is looked up only among the run values, even if
// the file has an entry for it.
bool Settings::contains(const QString& key) const {
    if (runKeys_.contains(key)) return runValues_.contains(key);
    return settings_ ? settings_->contains(key) : memory_.contains(key);
}

QStringList Settings::keys() const {
    QStringList all = settings_ ? settings_->allKeys() : memory_.keys();
    // Run keys are taken out of the stored ones before those with a run value are added, so no key
    // appears twice and the list agrees with contains().
    all.removeIf([this](const QString& key) { return runKeys_.contains(key); });
    all += runValues_.keys();
    return all;
}

QVariant Settings::value(const QString& key) const {
    // A run key without a run value falls back to its default, not to what the file holds.
    if (runKeys_.contains(key)) return runValues_.value(key, defaults_.value(key));
    if (contains(key)) return settings_ ? settings_->value(key) : memory_.value(key);
    return defaults_.value(key);
}

// From this call on, the file's entry for such a key is neither read nor written nor removed
// through this class; it stays for the next start.
void Settings::keepForRun(const QStringList& keys) {
    for (const QString& key : keys)
        if (!runKeys_.contains(key)) runKeys_.append(key);
}

// The fallback is used only when there is neither a value nor a registered default, or when the
// type has no text form.
QString Settings::text(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        // Unquoted text with a comma comes back from an INI file as a list.
        return v.toStringList().join(u',');
    default:
        return v.canConvert<QString>() ? v.toString() : fallback;
    }
}

// Bools are taken first because toInteger() refuses them. Then numbers count, also as text: "0" is
// false, "1" and "2" are true. Last come the words in any case, so "Yes" is true, while an unknown
// word such as "on" gives the fallback.
bool Settings::flag(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (const auto n = toInteger(v)) return *n != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == u"true" || s == u"yes") return true;
        if (s == u"false" || s == u"no") return false;
    }
    return fallback;
}

std::optional<qint64> Settings::integer(const QString& key) const {
    return toInteger(value(key));
}

std::optional<double> Settings::number(const QString& key) const {
    const QVariant v = value(key);
    // Without this test a bool would convert to 0 or 1 and pass as a number.
    if (v.typeId() == QMetaType::Bool || !v.isValid()) return std::nullopt;
    bool ok = false;
    const double d =
        v.typeId() == QMetaType::QString ? v.toString().toDouble(&ok) : v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

std::optional<QByteArray> Settings::data(const QString& key) const {
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::QByteArray:
        return v.toByteArray();
    case QMetaType::QString:
        return v.toString().toUtf8();
    case QMetaType::QStringList:
        // An INI reader splits unquoted text at commas; put a JSON text back together.
        return v.toStringList().join(u',').toUtf8();
    default:
        return std::nullopt;
    }
}

// All or nothing: one entry that is no whole number voids the list. For "3", "x", "5" this returns
// nothing, while integerEntries() returns 3 and 5 with one dropped.
std::optional<QList<qint64>> Settings::integers(const QString& key) const {
    const auto list = toList(value(key));
    if (!list) return std::nullopt;
    QList<qint64> out;
    out.reserve(list->size());
    for (const auto& element : *list) {
        const auto n = toInteger(element);
        if (!n) return std::nullopt;
        out.append(*n);
    }
    return out;
}

std::optional<Settings::Integers> Settings::integerEntries(const QString& key) const {
    const auto list = toList(value(key));
    if (!list) return std::nullopt;
    Integers out;
    out.values.reserve(list->size());
    for (const auto& element : *list) {
        if (const auto n = toInteger(element))
            out.values.append(*n);
        else
            ++out.dropped;
    }
    return out;
}

std::optional<QStringList> Settings::texts(const QString& key) const {
    const auto list = toList(value(key));
    if (!list) return std::nullopt;
    QStringList out;
    out.reserve(list->size());
    for (const auto& element : *list) {
        // Other types are not converted: a single one makes the whole list unreadable.
        if (element.typeId() != QMetaType::QString) return std::nullopt;
        out.append(element.toString());
    }
    return out;
}

void Settings::setValue(const QString& key, const QVariant& value) {
    if (runKeys_.contains(key)) {
        runValues_.insert(key, value);
    } else if (settings_) {
        settings_->setValue(key, value);
        // QSettings has the change only in memory so far. The mark makes the next sync() take the
        // checked path, and it stays until a write succeeds.
        unsynced_ = true;
    } else {
        memory_.insert(key, value);
    }
    // Sent after storing, so a listener that reads the key gets the new value. It is sent even
    // when the value is the same as before.
    emit changed(key);
}

void Settings::setText(const QString& key, const QString& value) {
    setValue(key, value);
}

void Settings::setFlag(const QString& key, bool value) {
    setValue(key, value);
}

void Settings::setInteger(const QString& key, qint64 value) {
    setValue(key, value);
}

void Settings::setData(const QString& key, const QByteArray& value) {
    setValue(key, value);
}

// Stored as texts, the form in which an INI file returns a list anyway; toInteger() turns them
// back into numbers.
void Settings::setIntegers(const QString& key, const QList<qint64>& values) {
    QStringList texts;
    texts.reserve(values.size());
    for (const qint64 v : values)
        texts.append(QString::number(v));
    setValue(key, texts);
}

void Settings::setTexts(const QString& key, const QStringList& values) {
    setValue(key, values);
}

// Afterwards value() answers with the registered default again. For a run key only the run value
// goes.
void Settings::remove(const QString& key) {
    if (runKeys_.contains(key)) {
        runValues_.remove(key);
    } else if (settings_) {
        settings_->remove(key);
        unsynced_ = true;
    } else {
        memory_.remove(key);
    }
    emit changed(key);
}

void Settings::sync() {
    if (!settings_) return;
    if (!unsynced_) {
        // With nothing of ours to write, this still picks up changes another process made to the
        // file.
        settings_->sync();
        return;
    }
    // QSettings would wait for good on a lock that is no plain file.
    const SettingsFile::Opening lock = SettingsFile::clearLock(filePath_);
    if (!lock.useFile) {
        // The note is dereferenced without a test, so clearLock() has to supply one whenever it
        // reports the file as unusable.
        failure_ = *lock.note;
        tell(*lock.note);
        retry_.start();
        return;
    }
    // Set aside: news for the seller, not a failure a later write takes back.
    if (lock.note) emit writeFailed(*lock.note);
    SettingsFile::makePrivate(filePath_);
    // Taken after makePrivate(), so that whatever this does to the file is not mistaken for a
    // successful write.
    const SafeFile::Stamp before = SafeFile::stampOf(filePath_);
    settings_->sync();
    // QSettings keeps the first error it met for good; a file replaced since is a write that
    // succeeded after it.
    if (settings_->status() == QSettings::NoError || SafeFile::stampOf(filePath_) != before) {
        // The state is settled before the signals go out, and the exchange empties the list before
        // the loop, so a slot that causes a new failure can add its note without disturbing the
        // iteration.
        unsynced_ = false;
        failure_.clear();
        retry_.stop();
        // What the seller heard of failed writes is over; a new failure is told again.
        for (const QString& note : std::exchange(toldNotes_, {}))
            emit writeFailureOver(note);
        return;
    }
    // The changes stay in QSettings, which writes them with the next try.
    retry_.start();
    failure_ = SettingsFile::whyWriteFailed(filePath_);
    tell(unwritableNote(filePath_, failure_));
}

// The unsynced mark alone is not enough: it is also set for a fresh change whose first write has
// not been tried yet.
std::optional<QString> Settings::unwritten() const {
    if (!unsynced_ || failure_.isEmpty()) return std::nullopt;
    return failure_;
}

// Repeated attempts would otherwise announce the same problem each time. A note stays silent until
// a successful sync() clears the list; one with a different cause is told at once.
void Settings::tell(const QString& note) {
    if (toldNotes_.contains(note)) return;
    toldNotes_.append(note);
    emit writeFailed(note);
}

bool Settings::eventFilter(QObject* watched, QEvent* event) {
    // QSettings posts this event to itself to write its changes later. Returning true keeps the
    // event from it, so the write happens once, inside sync(), where its outcome is checked.
    if (watched == settings_.get() && event->type() == QEvent::UpdateRequest) {
        sync();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
