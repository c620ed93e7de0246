#pragma once

#include <QString>

// The settings keys the store reads or writes.
namespace SettingsKeys {

inline const QString orderStates = QStringLiteral("orderStates");
inline const QString markShipped = QStringLiteral("markShipped");
inline const QString labelCode = QStringLiteral("labelCode");
inline const QString fitToPage = QStringLiteral("fitToPage");
inline const QString packagings = QStringLiteral("packagings");
// The printing keys: the label printer, its paper key, the fit, the further lp words, and
// the pack list's printer, sides and colour.
inline const QString printer = QStringLiteral("printer");
inline const QString pageSize = QStringLiteral("pageSize");
inline const QString lpExtra = QStringLiteral("lpExtra");
inline const QString packPrinter = QStringLiteral("packPrinter");
inline const QString packDuplex = QStringLiteral("packDuplex");
inline const QString packColor = QStringLiteral("packColor");
// "mm" or "cm" (anything else counts as "cm").
inline const QString lengthUnit = QStringLiteral("lengthUnit");
// The service's support address: the API-key hints name it and the key request mail goes to it.
inline const QString supportAddress = QStringLiteral("supportAddress");
inline const QString migratedFromBrunsel = QStringLiteral("migratedFromBrunsel");
// Where an undecodable packaging list is kept before the list is seeded again, followed by
// the time it was set aside.
inline const QString packagingsUnreadablePrefix = QStringLiteral("packagingsUnreadable-");

} // namespace SettingsKeys
