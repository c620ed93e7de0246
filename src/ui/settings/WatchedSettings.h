#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class Settings;

// The settings keys whose changes the settings window confirms with "Gespeichert", each
// with its type, so that a value is compared as what it means: a flag written in this run
// is a bool, the same flag read back from the file is the text "true", and both are the
// same value.
namespace WatchedSettings {

enum class Kind { text, flag, data };

struct Key {
    QString name;
    Kind kind;
};

// The twelve keys, in a fixed order.
const QList<Key>& keys();

// The watched keys that have a value now (stored or registered as default), each converted
// by its kind; an absent key is left out.
QMap<QString, QVariant> stored(const Settings& settings);

} // namespace WatchedSettings
