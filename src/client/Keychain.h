#pragma once

#include "client/Credentials.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// Where the credentials live in the Secret Service keyring: one item per service and account.
struct KeychainNames {
    QString service;
    // The predecessor application's item: read when ours is missing, never written.
    QString predecessorService;
    QString account;

    // "Stapelmaus – Billbee-Zugang" / "Brunsel – Billbee-Zugang" / "billbee".
    static KeychainNames standard();
};

// Keeps the credentials as one keyring item (QtKeychain over the Secret Service: GNOME
// Keyring, KWallet). There is no fallback: where no keyring answers, loading gives nothing and
// saving reports failure, and the credentials are never written anywhere else.
namespace Keychain {

// Our item; while it is missing or unreadable, the predecessor's item is read instead and
// copied to ours (the predecessor's stays as it is). Absent when neither can be read.
QCoro::Task<std::optional<Credentials>> load(KeychainNames names = KeychainNames::standard());

// Writes the item in one step that replaces the stored one, so a failed save leaves the
// credentials stored before in place. True when the keyring took it.
QCoro::Task<bool> save(Credentials credentials, KeychainNames names = KeychainNames::standard());

// Reads one item; absent when it is missing, unreadable or no keyring answers.
QCoro::Task<std::optional<Credentials>> read(QString service, QString account);

// Why a keyring job failed, in German, from its error kind (QKeychain::Error). QtKeychain's
// own text is English (or the D-Bus library's); it only tells a missing session bus apart.
QString reason(int error, const QString& said);

} // namespace Keychain
