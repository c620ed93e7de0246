#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// A settings key with the type its value is read as and the value that holds while the file
// stores none. Settings::get and Settings::set take it; it converts to its name where a key
// is only named (changed(key), contains, remove).
template <typename T> struct SettingKey {
    QString name;
    T standard{};

    operator const QString&() const { return name; }
};

// Every key of the user's settings, with its type and its default, named once. Settings
// registers the defaults when it is made; nobody states them again.
namespace SettingsKeys {

// Connection and the service.
// The service's support address: the API-key hints name it and the key request mail goes to it.
inline const SettingKey<QString> supportAddress{QStringLiteral("supportAddress"),
                                                QStringLiteral("support@billbee.io")};

// The label printer: its queue (empty: the system's default), its paper key, the fit and the
// further lp words.
inline const SettingKey<QString> printer{QStringLiteral("printer")};
inline const SettingKey<QString> pageSize{QStringLiteral("pageSize")};
inline const SettingKey<bool> fitToPage{QStringLiteral("fitToPage"), true};
inline const SettingKey<QString> lpExtra{QStringLiteral("lpExtra")};
// The pack list's printer (empty: the print dialog), sides and colour.
inline const SettingKey<QString> packPrinter{QStringLiteral("packPrinter")};
inline const SettingKey<bool> packDuplex{QStringLiteral("packDuplex"), false};
inline const SettingKey<bool> packColor{QStringLiteral("packColor"), true};

// The order flow: the order states loaded (comma-separated ids), whether a bought label marks
// the order shipped, whether the pack code is stamped on the label.
inline const SettingKey<QString> orderStates{QStringLiteral("orderStates"), QStringLiteral("3")};
inline const SettingKey<bool> markShipped{QStringLiteral("markShipped"), true};
inline const SettingKey<bool> labelCode{QStringLiteral("labelCode"), true};

// The packaging list (JSON); seeded by the store when absent or unreadable.
inline const SettingKey<QByteArray> packagings{QStringLiteral("packagings")};
// "mm" or "cm" (anything else counts as "cm").
inline const SettingKey<QString> lengthUnit{QStringLiteral("lengthUnit")};

// The first-run wizard: the step it shows (0 welcome … 5 done; any other value shows the
// welcome), whether the seller reported the key request mail as sent, whether the 9 o'clock
// reminder is wanted, and, while it shows its last step after connecting, finishing.
inline const SettingKey<qint64> onboardingStep{QStringLiteral("onboardingStep"), 0};
inline const SettingKey<bool> onboardingMailSent{QStringLiteral("onboardingMailSent"), false};
inline const SettingKey<bool> onboardingRemind{QStringLiteral("onboardingRemind"), false};
inline const SettingKey<bool> onboardingFinishing{QStringLiteral("onboardingFinishing"), false};
// The pending key reminder: when it is due (UTC, ISO 8601), its title and its text; all
// absent while none is pending.
inline const SettingKey<QString> keyReminderAt{QStringLiteral("keyReminderAt")};
inline const SettingKey<QString> keyReminderTitle{QStringLiteral("keyReminderTitle")};
inline const SettingKey<QString> keyReminderBody{QStringLiteral("keyReminderBody")};
// The moment (as keyReminderAt) for which the user's systemd holds a timer that shows the
// reminder also while the application is closed; absent while none is held.
inline const SettingKey<QString> keyReminderTimerAt{QStringLiteral("keyReminderTimerAt")};
// The predecessor's settings were copied once.
inline const SettingKey<bool> migratedFromBrunsel{QStringLiteral("migratedFromBrunsel"), false};

// The update feed's address (empty: no update check).
inline const SettingKey<QString> updateFeedURL{QStringLiteral("updateFeedURL")};
// The crash reports' endpoint (empty: nothing is sent) and up to which report date (seconds
// since the epoch) everything was sent or given up.
inline const SettingKey<QString> crashReportEndpoint{QStringLiteral("crashReportEndpoint")};
inline const SettingKey<double> crashReportsSentUntil{QStringLiteral("crashReportsSentUntil"), 0};

// Key families, one key a day or a time: followed by "yyyy-MM-dd", the parcels deferred and
// the recipients kept apart that day; followed by the time, an undecodable packaging list
// kept aside before the list is seeded again.
inline const QString deferredPrefix = QStringLiteral("deferred-");
inline const QString separatedPrefix = QStringLiteral("separated-");
inline const QString packagingsUnreadablePrefix = QStringLiteral("packagingsUnreadable-");

// The defaults above that are not empty, by name.
QVariantMap defaults();

} // namespace SettingsKeys
