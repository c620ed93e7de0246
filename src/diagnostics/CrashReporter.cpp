/*
 * Sends pending crash reports, one after the other, to a configured endpoint. start() launches a
 * single detached run, which lists the folder, fetches the token from the keyring, then reads,
 * digests and uploads each report. Listing and reading happen on worker threads, while the run
 * waits for them as a coroutine. The state kept between runs is a watermark in the settings: the
 * modification time of the latest report dealt with, below which files are no longer listed.
 */
#include "diagnostics/CrashReporter.h"

#include "client/LaterDelete.h"
#include "diagnostics/CrashReports.h"
#include "diagnostics/CrashUploadClient.h"
#include "model/SafeFile.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qt6keychain/keychain.h>
#include <syslog.h>

namespace {

// The endpoint's access token: one keyring item, never a setting or a file.
const QString tokenService = QStringLiteral("Stapelmaus – Absturzberichte");
const QString tokenAccount = QStringLiteral("upload-token");

QCoro::Task<std::optional<QString>> keyringToken() {
    const LaterDeleted<QKeychain::ReadPasswordJob> job(
        new QKeychain::ReadPasswordJob(tokenService));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(tokenAccount);
    // The start is put off to the event loop so that the wait below is connected before the job
    // can finish.
    QTimer::singleShot(0, job.get(), [raw = job.get()] { raw->start(); });
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError) co_return std::nullopt;
    co_return job->textData();
}

// The static's initializer calls openlog() once, at the first message. The message goes in as an
// argument to "%s", so a percent sign in it is not taken as a format.
void systemLog(int priority, const QString& message) {
    static const bool opened = [] {
        openlog("Stapelmaus", LOG_PID, LOG_USER);
        return true;
    }();
    Q_UNUSED(opened);
    syslog(priority, "crash: %s", message.toUtf8().constData());
}

QDateTime fromSeconds(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0), Qt::UTC);
}

double toSeconds(const QDateTime& time) {
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// The watermark only ever moves forward.
void advanceMarker(Settings& settings, const QDateTime& date) {
    const double old = settings.get(SettingsKeys::crashReportsSentUntil);
    const double fresh = toSeconds(date);
    if (fresh > old) settings.set(SettingsKeys::crashReportsSentUntil, fresh);
}

QDateTime modifiedOr(const QString& path, const QDateTime& fallback) {
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() ? modified : fallback;
}

// Runs on a worker thread, so it works on copies of its arguments and touches no settings. Nothing
// comes back when the file cannot be read or is not a report of this application.
std::optional<QByteArray> digestOf(const QString& path, const QString& bundleID,
                                   const QString& version) {
    // Checked again on the open file: the entry listed may have been replaced by a link, a
    // FIFO (which would block the read for good) or a huge file since.
    const SafeFile::ReadResult file =
        SafeFile::read(path, SafeFile::Links::refuse, CrashReporter::maxReportBytes);
    if (file.status != SafeFile::ReadResult::ok) return std::nullopt;
    const QByteArray& bytes = file.bytes;
    // Text that is not UTF-8 is not a report.
    const QString text = QString::fromUtf8(bytes);
    // Decoding replaces malformed bytes with a substitute character, so encoding the text again
    // then gives different bytes.
    if (text.toUtf8() != bytes) return std::nullopt;
    auto parts = CrashReporter::report(text, bundleID);
    if (!parts) return std::nullopt;
    JsonValue digest(JsonValue::Object{});
    digest.insert(QStringLiteral("version"), version);
    digest.insert(QStringLiteral("meta"), std::move(parts->first));
    digest.insert(QStringLiteral("stack"), std::move(parts->second));
    return digest.toJson();
}

// The setup is taken by value and so lives in the coroutine's frame, as nobody waits for this
// task. The settings are only pointed to and must outlive the run.
QCoro::Task<void> runDetached(CrashReporter::Setup setup) {
    try {
        co_await CrashReporter::run(std::move(setup));
    } catch (...) {
        // Nothing of a failed run may reach the application.
    }
}

} // namespace

CrashReporter::Setup CrashReporter::Setup::standard(Settings& settings) {
    Setup setup;
    setup.folder = CrashReports::folder();
    setup.settings = &settings;
    setup.token = keyringToken;
    setup.bundleID = CrashReports::appIdentifier;
    setup.version = QCoreApplication::applicationVersion();
    setup.log = systemLog;
    setup.now = [] { return QDateTime::currentDateTimeUtc(); };
    return setup;
}

CrashReporter& CrashReporter::shared() {
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::start(Settings& settings) {
    // Set before the run begins and never cleared, so later calls do nothing, even after a run
    // that failed.
    if (started) return;
    started = true;
    runDetached(Setup::standard(settings));
}

// The checks go from cheap to costly: without an endpoint the folder is not listed, and without
// reports the keyring is not asked. None of these early ends moves the watermark.
QCoro::Task<void> CrashReporter::run(Setup setup) {
    Settings& settings = *setup.settings;
    const QDateTime marker = fromSeconds(settings.get(SettingsKeys::crashReportsSentUntil));
    const QString endpoint = settings.get(SettingsKeys::crashReportEndpoint).trimmed();
    if (endpoint.isEmpty()) co_return;
    // Named futures: a temporary inside a co_await expression is destroyed twice by GCC 12.
    QFuture<QStringList> listing =
        QtConcurrent::run(&CrashReporter::pending, setup.folder, marker, setup.now());
    const QStringList reports = co_await listing;
    if (reports.isEmpty()) co_return;
    const std::optional<QString> token = co_await setup.token();
    if (!token || token->isEmpty()) co_return;

    setup.log(LOG_NOTICE,
              QString::number(reports.size()) + QStringLiteral(" Absturzbericht(e) gefunden"));
    QNetworkAccessManager network;
    network.setCookieJar(nullptr);
    for (const QString& path : reports) {
        // Taken before the file is read, so a version written during the upload is newer than the
        // watermark and gets listed again.
        const QDateTime date = modifiedOr(path, setup.now());
        QFuture<std::optional<QByteArray>> reading =
            QtConcurrent::run(&digestOf, path, setup.bundleID, setup.version);
        const std::optional<QByteArray> digest = co_await reading;
        if (!digest) {
            // Unusable: given up for good.
            advanceMarker(settings, date);
            continue;
        }
        std::optional<QString> failure;
        try {
            CrashUploadClient client(QUrl(endpoint, QUrl::StrictMode), &network);
            co_await client.crash(*token, *digest);
        } catch (const CrashUploadError& error) {
            failure = error.description;
        }
        // Ends the whole run and leaves the watermark alone. If the second of three reports fails,
        // the watermark stands at the first, and the next run lists the second and third again
        // while they are within the age limit.
        if (failure) {
            setup.log(LOG_ERR, QStringLiteral("Absturzbericht nicht gesendet: ") + *failure);
            co_return;
        }
        advanceMarker(settings, date);
        setup.log(LOG_NOTICE, QStringLiteral("Absturzbericht gesendet"));
    }
}
