#pragma once

#include <QString>
#include <QUrl>

// The mail that asks Billbee's support for an API key: Billbee hands keys out personally.
namespace KeyMail {

inline const QString subject = QStringLiteral("API-Key für Stapelmaus");
// Stands in the text while the seller has not typed a login.
inline const QString loginPlaceholder = QStringLiteral("[deine Billbee-Login-Adresse]");

// The mail text with the login trimmed (the placeholder when nothing is left).
QString body(const QString& login);

// The mailto: link to `recipient` with the subject and the text. Every character of the
// recipient, the subject and the text that is not a plain letter, digit or "-._~" (and "@"
// in the address) is percent-encoded, so that a login holding "&", "=", "+", "#", "?" or a
// line break cannot add header fields or recipients. Invalid when the recipient is empty.
QUrl url(const QString& recipient, const QString& login);

} // namespace KeyMail
