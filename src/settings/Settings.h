#pragma once

#include "settings/SettingsKeys.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <memory>
#include <optional>
#include <type_traits>

// The user's settings: the one place that writes QSettings.
//
// QSettings knows no registered defaults and an INI file gives most values back as text
// (numbers, flags, the packaging list), so every read goes through the typed getters
// here, which fall back to the defaults of the catalogue (SettingsKeys.h), registered when
// the object is made. Every write or removal emits changed(key), so that a window can
// follow a key another window wrote. Code reads and writes the catalogue's keys with get()
// and set(); the untyped calls serve keys made at run time (the day's lists).
class Settings : public QObject {
    Q_OBJECT

public:
    // Settings kept in the given INI file (created on the first write). Whatever else than a
    // plain file lies at the path is dealt with first (SettingsFile::prepare); when it cannot
    // be, the settings are kept in memory for this run.
    explicit Settings(const QString& filePath, QObject* parent = nullptr);
    ~Settings() override;

    // The application's own file: ~/.config/Stapelmaus/Stapelmaus.conf.
    static QString standardFile();
    // The file the predecessor application "Brunsel" kept its settings in.
    static QString predecessorFile();
    // The process-wide object over standardFile(), made on first use.
    static Settings& shared();

    QString filePath() const;
    // What the seller must hear of the file at start (set aside, settings only in memory, or
    // a file that cannot be written); none when it was fine.
    std::optional<QString> fileNote() const { return fileNote_; }
    // Whether the settings are kept only in memory for this run.
    bool inMemory() const { return !settings_; }

    // A key of the catalogue as its type; its default while the file stores none (or a value
    // that is not of the type).
    template <typename T> T get(const SettingKey<T>& key) const {
        if constexpr (std::is_same_v<T, bool>) {
            return flag(key.name, key.standard);
        } else if constexpr (std::is_same_v<T, QString>) {
            return text(key.name, key.standard);
        } else if constexpr (std::is_same_v<T, double>) {
            return number(key.name).value_or(key.standard);
        } else if constexpr (std::is_same_v<T, qint64>) {
            return integer(key.name).value_or(key.standard);
        } else {
            static_assert(std::is_same_v<T, QByteArray>, "a type the catalogue does not use");
            return data(key.name).value_or(key.standard);
        }
    }
    template <typename T> void set(const SettingKey<T>& key, const std::type_identity_t<T>& value) {
        setValue(key.name, QVariant::fromValue(value));
    }

    // Defaults for the run only; never written. A stored value always wins.
    void registerDefaults(const QVariantMap& defaults);
    QVariant registeredDefault(const QString& key) const;

    // Whether the file itself holds the key (registered defaults do not count).
    bool contains(const QString& key) const;
    // The keys the file holds.
    QStringList keys() const;
    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;

    QString text(const QString& key, const QString& fallback = {}) const;
    // "true"/"false", "1"/"0" and real booleans; anything else gives the fallback.
    bool flag(const QString& key, bool fallback = false) const;
    // A whole number (64-bit exact); text that is not one gives nothing.
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // A data value; a text value gives its UTF-8 bytes.
    std::optional<QByteArray> data(const QString& key) const;
    // A list of whole numbers; nothing when the value is absent or any element is not one.
    std::optional<QList<qint64>> integers(const QString& key) const;
    // A list of whole numbers entry by entry: the numbers in order, and how many entries were
    // no whole number. Nothing when the value is absent or no list.
    struct Integers {
        QList<qint64> values;
        qsizetype dropped = 0;
    };
    std::optional<Integers> integerEntries(const QString& key) const;
    // A list of texts; nothing when the value is absent or not a list of texts.
    std::optional<QStringList> texts(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setText(const QString& key, const QString& value);
    void setFlag(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setData(const QString& key, const QByteArray& value);
    void setIntegers(const QString& key, const QList<qint64>& values);
    void setTexts(const QString& key, const QStringList& values);
    void remove(const QString& key);

    // Writes pending changes to the file now (QSettings also does so on its own, once per
    // turn of the event loop, through here). A write that fails is told by writeFailed and
    // tried again every few seconds while the folder takes writes, until one succeeds.
    void sync();
    // Why changes of this run are not in the file yet: the cause of the last write that
    // failed while changes wait; none when everything set is written (or nothing was tried).
    std::optional<QString> unwritten() const;

    // Keeps these keys for this run only: they read as their defaults until written, what is
    // written to them or removed stays in memory, and the file keeps its own values of them.
    void keepForRun(const QStringList& keys);

signals:
    void changed(const QString& key);
    // The changes could not be written to the file; they stay in memory for this run. Once
    // per cause, in German for the seller. (Also what else the seller must hear of the file
    // during the run: a lock file set aside.)
    void writeFailed(const QString& note);
    // A write succeeded after the failure told in `note`: that note is no longer true.
    void writeFailureOver(const QString& note);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString filePath_;
    std::optional<QString> fileNote_;
    // Null while the settings live in memory_.
    std::unique_ptr<QSettings> settings_;
    QVariantMap memory_;
    QVariantMap defaults_;
    // The keys kept for this run, and what this run wrote to them.
    QStringList runKeys_;
    QVariantMap runValues_;
    // Changes that QSettings has not written yet.
    bool unsynced_ = false;
    // The cause of the last failed write while changes wait; empty once one succeeds.
    QString failure_;
    // What the seller was told of the file since the last good write (at start too).
    QStringList toldNotes_;
    // Tries pending changes again while a write fails.
    QTimer retry_;
    static constexpr int retryMs = 3000;
    void tell(const QString& note);
};
