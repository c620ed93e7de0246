#pragma once

#include "model/Json.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class Settings;

// Sends digests of the application's own recent crash reports to the maker's crash-report
// endpoint, once per launch, oldest first, at most three, none older than 14 days. The
// setting "crashReportsSentUntil" remembers up to which report date everything was sent or
// given up; it only moves forward. Without an endpoint (setting "crashReportEndpoint") and an
// access token in the keyring nothing is sent. Its three messages go to the system log.
class CrashReporter {
public:
    static constexpr qint64 maxAgeSeconds = 1'209'600;
    static constexpr int maxReports = 3;
    static constexpr int maxFrames = 60;
    static constexpr int maxReasonCharacters = 300;
    // The application's own reports take a few kilobytes; anything far larger is not one.
    static constexpr qint64 maxReportBytes = 1024 * 1024;

    // What a run works with; `standard()` is the real thing.
    struct Setup {
        QString folder;
        Settings* settings = nullptr;
        // The endpoint's access token; absent or empty means nothing is sent.
        std::function<QCoro::Task<std::optional<QString>>()> token;
        QString bundleID;
        // The application's version.
        QString version;
        // A message at a syslog priority (LOG_NOTICE, LOG_ERR).
        std::function<void(int priority, const QString& message)> log;
        std::function<QDateTime()> now;

        static Setup standard(Settings& settings);
    };

    // The one instance of the process.
    static CrashReporter& shared();

    // Starts a run in the background on the given settings and returns at once; errors
    // never leave it.
    void start(Settings& settings);

    // One run, awaited (the tests). The folder is listed and the reports are read on a worker
    // thread: the window's thread only waits for the digests.
    static QCoro::Task<void> run(Setup setup);

    // The reports to handle: plain files "Stapelmaus-*.ips" in the folder (no links, FIFOs or
    // devices) modified after `after` and within 14 days before `now`; the newest three,
    // oldest first.
    static QStringList pending(const QString& folder, const QDateTime& after, const QDateTime& now);

    // The "meta" object and the "stack" array of a report's text; absent when the report is
    // not usable (no header line, not JSON objects, no exception, another application's).
    static std::optional<std::pair<JsonValue, JsonValue>> report(const QString& ips,
                                                                 const QString& bundleID);

private:
    CrashReporter() = default;
    bool started = false;
};
