// The lists the store keeps in the settings, read entry by entry: an entry that is no valid
// value is dropped, never the whole list, and the seller hears of it once.
#include "model/Dates.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/OrderStates.h"
#include "store/Store.h"

#include <QDateTime>

QSet<qint64> Store::readDeferred() {
    const QString key = deferredKey();
    const auto read = settings_->integerEntries(key);
    if (!read) return {};
    if (read->dropped > 0) {
        QStringList texts;
        for (const qint64 id : read->values)
            texts.append(QString::number(id));
        keepSettingAside(key, read->dropped, texts);
    }
    return QSet<qint64>(read->values.cbegin(), read->values.cend());
}

void Store::dropPastDayLists() {
    const QString today = Dates::dayKey(QDateTime::currentDateTime());
    for (const QString& key : settings_->keys()) {
        for (const QString& prefix :
             {SettingsKeys::deferredPrefix, SettingsKeys::separatedPrefix}) {
            if (!key.startsWith(prefix)) continue;
            const QString day = key.mid(prefix.size());
            // Only the lists themselves; a value kept aside under a longer key stays.
            if (day.size() == today.size() && QDate::fromString(day, Qt::ISODate).isValid() &&
                day < today)
                settings_->remove(key);
        }
    }
}

void Store::checkOrderStates() {
    const QString& key = SettingsKeys::orderStates;
    if (!settings_->contains(key)) return;
    const OrderStates::Read read = OrderStates::read(settings_->get(SettingsKeys::orderStates));
    if (read.dropped == 0) return;
    // Nothing valid left: the default applies.
    keepSettingAside(key, read.dropped,
                     read.ids.isEmpty() ? QVariant() : QVariant(OrderStates::text(read.ids)));
}

void Store::keepSettingAside(const QString& key, qsizetype dropped, const QVariant& kept) {
    const QString aside = key + QStringLiteral("-unlesbar-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    settings_->setValue(aside, settings_->value(key));
    if (kept.isValid())
        settings_->setValue(key, kept);
    else
        settings_->remove(key);
    const QString missing =
        dropped == 1 ? QStringLiteral("1 Eintrag war ungültig oder doppelt und bleibt unbeachtet")
                     : QStringLiteral("%1 Einträge waren ungültig oder doppelt und bleiben "
                                      "unbeachtet")
                           .arg(dropped);
    addNotice(QStringLiteral("Einstellung „%1“: %2; alle anderen gelten. Der alte Wert ist "
                             "aufbewahrt unter dem Schlüssel „%3“ in %4.")
                  .arg(key, missing, aside, settings_->filePath()));
}
