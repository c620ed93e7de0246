/*
 * Takes a snapshot of the watched settings as a map of typed values, so that two snapshots can be
 * compared entry by entry. stored() walks the fixed list from keys() and has converted() bring
 * each raw value to the type of its kind.
 */
#include "ui/settings/WatchedSettings.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"

namespace WatchedSettings {

const QList<Key>& keys() {
    using namespace SettingsKeys;
    static const QList<Key> list{
        {printer, Kind::text},   {pageSize, Kind::text},    {fitToPage, Kind::flag},
        {lpExtra, Kind::text},   {packPrinter, Kind::text}, {packDuplex, Kind::flag},
        {packColor, Kind::flag}, {orderStates, Kind::text}, {markShipped, Kind::flag},
        {labelCode, Kind::flag}, {packagings, Kind::data},  {lengthUnit, Kind::text},
    };
    return list;
}

namespace {

QVariant converted(const Settings& settings, const Key& key, const QVariant& raw) {
    switch (key.kind) {
    case Kind::flag: {
        // A value that is no flag at all is compared as the text it holds.
        const QString text = raw.toString().trimmed().toLower();
        // An entry such as " True " passes this test and is read through flag(); "yes" does not
        // and stays the string "yes".
        if (raw.typeId() == QMetaType::Bool || text == u"true" || text == u"false" ||
            text == u"1" || text == u"0")
            return settings.flag(key.name);
        return raw.toString();
    }
    case Kind::data:
        return settings.data(key.name).value_or(QByteArray());
    case Kind::text:
        break;
    }
    return raw.toString();
}

} // namespace

QMap<QString, QVariant> stored(const Settings& settings) {
    QMap<QString, QVariant> values;
    for (const Key& key : keys()) {
        const QVariant raw = settings.value(key.name);
        // An empty string is still a valid QVariant and stays in the map, so a cleared text
        // differs from an absent key.
        if (raw.isValid()) values.insert(key.name, converted(settings, key, raw));
    }
    return values;
}

} // namespace WatchedSettings
