/*
 * Gathers the defaults of the catalogue's keys into one map from key name to value.
 */
#include "settings/SettingsKeys.h"

namespace SettingsKeys {

namespace {

// A default equal to T{} (empty text, false, 0) gets no entry: packDuplex, false, is left out,
// while packColor, true, goes in. Settings::get still returns key.standard for a key left out.
template <typename T> void add(QVariantMap& map, const SettingKey<T>& key) {
    if (key.standard != T{}) map.insert(key.name, QVariant::fromValue(key.standard));
}

} // namespace

QVariantMap defaults() {
    QVariantMap map;
    add(map, supportAddress);
    add(map, printer);
    add(map, pageSize);
    add(map, fitToPage);
    add(map, lpExtra);
    add(map, packPrinter);
    add(map, packDuplex);
    add(map, packColor);
    add(map, orderStates);
    add(map, markShipped);
    add(map, labelCode);
    add(map, packagings);
    add(map, lengthUnit);
    add(map, onboardingStep);
    add(map, onboardingMailSent);
    add(map, onboardingRemind);
    add(map, onboardingFinishing);
    add(map, keyReminderAt);
    add(map, keyReminderTitle);
    add(map, keyReminderBody);
    add(map, migratedFromBrunsel);
    add(map, updateFeedURL);
    add(map, crashReportEndpoint);
    add(map, crashReportsSentUntil);
    return map;
}

} // namespace SettingsKeys
