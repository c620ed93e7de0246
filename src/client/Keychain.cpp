#include "client/Keychain.h"

#include "client/ClientLog.h"
#include "client/LaterDelete.h"

#include <QCoroSignal>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

template <typename Job> using JobPtr = LaterDeleted<Job>;

template <typename Job> JobPtr<Job> makeJob(const QString& service, const QString& account) {
    JobPtr<Job> job(new Job(service));
    job->setAutoDelete(false);
    // Never a plain-text file beside the keyring.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

// Starts the job only once the caller waits for it, so its end is never missed.
QCoro::Task<void> run(QKeychain::Job* job) {
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
}

QString quoted(const QString& service) {
    return QStringLiteral("„") + service + QStringLiteral("“");
}

} // namespace

KeychainNames KeychainNames::standard() {
    return {QStringLiteral("Stapelmaus – Billbee-Zugang"),
            QStringLiteral("Brunsel – Billbee-Zugang"), QStringLiteral("billbee")};
}

namespace Keychain {

QString reason(int error, const QString& said) {
    switch (error) {
    case QKeychain::NoError:
        return QString();
    case QKeychain::EntryNotFound:
        return QStringLiteral("kein Eintrag");
    case QKeychain::CouldNotDeleteEntry:
        return QStringLiteral("der Eintrag ließ sich nicht löschen");
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("der Zugriff wurde abgelehnt");
    case QKeychain::AccessDenied:
        return QStringLiteral("kein Zugriff – der Schlüsselbund ist gesperrt oder verweigert ihn");
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("kein Schlüsselbund-Dienst erreichbar (etwa GNOME-Schlüsselbund "
                              "oder KWallet)");
    case QKeychain::NotImplemented:
        return QStringLiteral("auf diesem System nicht möglich");
    default:
        // Without a desktop session there is no session bus, and so no keyring to ask.
        if (said.contains(QStringLiteral("D-Bus"), Qt::CaseInsensitive) ||
            said.contains(QStringLiteral("DBus"), Qt::CaseInsensitive))
            return QStringLiteral("keine D-Bus-Sitzung, über die ein Schlüsselbund erreichbar "
                                  "wäre");
        return QStringLiteral("der Schlüsselbund meldet einen Fehler");
    }
}

QCoro::Task<std::optional<Credentials>> read(QString service, QString account) {
    const auto job = makeJob<QKeychain::ReadPasswordJob>(service, account);
    co_await run(job.get());
    switch (job->error()) {
    case QKeychain::NoError:
        break;
    case QKeychain::EntryNotFound:
        clientLog(QStringLiteral("Schlüsselbund: kein Eintrag ") + quoted(service));
        co_return std::nullopt;
    default:
        clientLog(QStringLiteral("Schlüsselbund nicht erreichbar (") + quoted(service) +
                  QStringLiteral("): ") + reason(job->error(), job->errorString()));
        co_return std::nullopt;
    }
    auto credentials = Credentials::fromJson(job->binaryData());
    if (!credentials)
        clientLog(QStringLiteral("Schlüsselbund: Eintrag ") + quoted(service) +
                  QStringLiteral(" ist nicht lesbar"));
    co_return credentials;
}

QCoro::Task<bool> save(Credentials credentials, KeychainNames names) {
    const auto job = makeJob<QKeychain::WritePasswordJob>(names.service, names.account);
    // The Secret Service replaces an item with the same attributes in this one write, so no
    // delete goes first that could leave the seller without any stored credentials.
    job->setTextData(QString::fromUtf8(credentials.toJson()));
    co_await run(job.get());
    if (job->error() != QKeychain::NoError) {
        clientLog(QStringLiteral("Schlüsselbund: Speichern von ") + quoted(names.service) +
                  QStringLiteral(" fehlgeschlagen: ") + reason(job->error(), job->errorString()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<Credentials>> load(KeychainNames names) {
    if (auto current = co_await read(names.service, names.account)) co_return current;
    auto predecessor = co_await read(names.predecessorService, names.account);
    if (predecessor) {
        // The result is ignored: the credentials read are good for this run either way, and the
        // next load tries the copy again.
        co_await save(*predecessor, names);
    }
    co_return predecessor;
}

} // namespace Keychain
