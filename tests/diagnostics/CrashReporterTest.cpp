/*
 * Checks how crash reports are read, chosen and uploaded. The first tests give report texts
 * straight to the parser, which returns a pair of meta data and stack, or nothing. The later ones
 * put dated files into a temporary folder and run the whole reporter against a local fake server.
 * What links one run to the next is the marker in the settings: it moves to the modification time
 * of each report dealt with, and later runs look only at newer files. The fixture's clock, token,
 * settings and log are reached through callbacks or a pointer, so a test can change them between
 * runs.
 */
#include "diagnostics/CrashReporter.h"

#include "settings/Settings.h"
#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <syslog.h>

namespace {

// The reporter's own bundle ID; a report whose header names another one is not used.
const QString app = QStringLiteral("stapelmaus");

// The first line of a report, a JSON object of its own. It must stay free of line feeds, because
// the first one ends the header.
QString header(const QString& bundle = app) {
    return QStringLiteral(R"({"bundleID":"%1","app_version":"1.2","build_version":"7",)"
                          R"("os_version":"Debian 12","incident_id":"ABC"})")
        .arg(bundle);
}

QString frames(int count, const QString& extra = {}) {
    QStringList list;
    // arg() fills both places marked %1, so frame 1 gets offset 1 and symbol "f1", and a test can
    // tell the frames apart.
    for (int i = 0; i < count; ++i)
        list << QStringLiteral(R"({"imageIndex":0,"imageOffset":%1,"symbol":"f%1"})").arg(i);
    if (!extra.isEmpty()) list << extra;
    return u'[' + list.join(u',') + u']';
}

// A usable report; `body` members replace the defaults by name.
QString ips(const QString& bodyMembers, const QString& head = header()) {
    // The braces are added here, so the members must come without them and without a comma at the
    // end.
    return head + u'\n' + u'{' + bodyMembers + u'}';
}

// Ends in a comma, so the caller has to add at least one more member. The second image has no
// uuid, and the valid image indexes are 0 and 1.
const QString usual =
    QStringLiteral(R"("exception":{"type":"EXC_CRASH","signal":"SIGABRT"},)"
                   R"("termination":{"namespace":"SIGNAL","code":6,"indicator":"Abort trap: 6"},)"
                   R"("asi":{"Stapelmaus":["Absturztest"]},"modelCode":"PC","cpuType":"x86_64",)"
                   R"("usedImages":[{"name":"Stapelmaus","uuid":"U1"},{"name":"libc.so.6"}],)");

// Null when the object has no such member, which the tests use to check that a value was left out.
const JsonValue* get(const JsonValue& object, const char* key) {
    return object.find(QLatin1StringView(key));
}

// A missing member or one that is not a string gives a marker text, so the comparison fails with a
// readable message instead of following a null pointer.
QString text(const JsonValue& object, const char* key) {
    const JsonValue* value = get(object, key);
    return value && value->string() ? *value->string() : QStringLiteral("<fehlt>");
}

} // namespace

TEST(CrashReport, ReadsTheDigestOfAUsableReport) {
    const auto report = CrashReporter::report(
        ips(usual + QStringLiteral(R"("faultingThread":0,"threads":[{"frames":)") + frames(2) +
            QStringLiteral("}]")),
        app);
    ASSERT_TRUE(report);
    const JsonValue& meta = report->first;
    EXPECT_EQ(text(meta, "appVersion"), QStringLiteral("1.2"));
    EXPECT_EQ(text(meta, "appBuildVersion"), QStringLiteral("7"));
    EXPECT_EQ(text(meta, "osVersion"), QStringLiteral("Debian 12"));
    EXPECT_EQ(text(meta, "incident"), QStringLiteral("ABC"));
    EXPECT_EQ(text(meta, "deviceType"), QStringLiteral("PC"));
    EXPECT_EQ(text(meta, "platformArchitecture"), QStringLiteral("x86_64"));
    EXPECT_EQ(text(meta, "exceptionName"), QStringLiteral("EXC_CRASH"));
    EXPECT_EQ(text(meta, "signalName"), QStringLiteral("SIGABRT"));
    // The number comes from the termination's code, which counts as a signal because its namespace
    // is SIGNAL.
    EXPECT_EQ(get(meta, "signal")->toInteger(), 6);
    // Exception type and signal, then the message from "asi", which goes before the termination's
    // "Abort trap: 6".
    EXPECT_EQ(text(meta, "terminationReason"), QStringLiteral("EXC_CRASH SIGABRT: Absturztest"));
    EXPECT_EQ(text(meta, "binaryUUID"), QStringLiteral("U1"));
    const JsonValue::Array& stack = *report->second.array();
    ASSERT_EQ(stack.size(), 2u);
    // The name is looked up through the frame's imageIndex: 0 is the first used image.
    EXPECT_EQ(text(stack[1], "binaryName"), QStringLiteral("Stapelmaus"));
    EXPECT_EQ(text(stack[1], "symbol"), QStringLiteral("f1"));
    EXPECT_EQ(get(stack[1], "offset")->toInteger(), 1);
    // The frames give no symbolLocation, so the digest must leave it out and not fill in a zero.
    EXPECT_FALSE(get(stack[1], "symbolLocation"));
}

// Reports that give no digest.
TEST(CrashReport, UnusableReportsGiveNothing) {
    // The cases in turn: no line feed, a header that is not JSON, a body that is an array, an
    // exception that is not an object, and a bundle ID that is foreign, a number or missing.
    const QString threads = QStringLiteral(R"("threads":[])");
    const QString cases[] = {
        header() + QStringLiteral(R"({"exception":{}})"), // no line feed
        QStringLiteral("kein json\n{") + usual + threads + u'}',
        header() + QStringLiteral("\n[1]"),
        ips(QStringLiteral(R"("exception":"EXC_CRASH",)") + threads),
        ips(usual + threads, header(QStringLiteral("org.other.App"))),
        ips(usual + threads, QStringLiteral(R"({"bundleID":5})")),
        ips(usual + threads, QStringLiteral(R"({"app_version":"1"})")),
    };
    for (const QString& report : cases) {
        EXPECT_FALSE(CrashReporter::report(report, app)) << report.toStdString();
    }
}

// The reason, the signal and the crashed thread as a table.
TEST(CrashReport, ReasonSignalAndThreadRules) {
    struct Case {
        QString body;
        QString reason;
        // Empty when the digest must have no signal member.
        std::optional<qint64> signal;
        size_t frames;
    };
    const QString exception = QStringLiteral(R"("exception":{"type":"T","signal":"S"},)");
    // The three threads hold one, two and no frames, so the length of the stack tells which thread
    // was picked.
    const QString triggered = QStringLiteral(
        R"("threads":[{"frames":[{}]},{"triggered":true,"frames":[{},{}]},{"frames":[]}])");
    // Longer than the reason may be: "T S: " takes 5 characters and 295 of these follow, 300 in
    // all.
    const QString longText(400, u'x');
    // First case: the texts under "a" come before those under "b", the number is skipped, and
    // thread 5 of three gives an empty stack without falling back to the triggered one. Second:
    // with no text in "asi" the indicator is used, and without faultingThread the triggered thread
    // counts. Third: empty type and signal leave just the separators, and another namespace gives
    // no signal. Fourth: a code written as a string is no signal. Fifth: 80 frames are cut to 60.
    const Case cases[] = {
        {exception + QStringLiteral(R"("asi":{"b":["x",1,"y"],"a":"z"},"faultingThread":5,)") +
             triggered,
         QStringLiteral("T S: z | x | y"), std::nullopt, 0},
        {exception +
             QStringLiteral(R"("asi":{"a":[1]},"termination":{"namespace":"SIGNAL",)"
                            R"("code":11,"indicator":"Seg"},)") +
             triggered,
         QStringLiteral("T S: Seg"), 11, 2},
        {QStringLiteral(R"("exception":{},"termination":{"namespace":"EXC","code":6},)") +
             QStringLiteral(R"("threads":"x")"),
         QStringLiteral(" : "), std::nullopt, 0},
        {exception + QStringLiteral(R"("termination":{"namespace":"SIGNAL","code":"6"},)") +
             QStringLiteral(R"("faultingThread":1,)") + triggered,
         QStringLiteral("T S: "), std::nullopt, 2},
        {exception + QStringLiteral(R"("asi":{"a":")") + longText +
             QStringLiteral(R"("},"faultingThread":0,"threads":[{"frames":)") + frames(80) +
             QStringLiteral("}]"),
         QStringLiteral("T S: ") + longText.left(295), std::nullopt, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.left(120).toStdString());
        const auto report = CrashReporter::report(ips(c.body), app);
        ASSERT_TRUE(report);
        EXPECT_EQ(text(report->first, "terminationReason"), c.reason);
        const JsonValue* signal = get(report->first, "signal");
        EXPECT_EQ(signal ? signal->toInteger() : std::nullopt, c.signal);
        EXPECT_EQ(report->second.array()->size(), c.frames);
        // None of these bodies lists any images, so there is no uuid to report.
        EXPECT_FALSE(get(report->first, "binaryUUID"));
    }
}

// With two images, -1 and 2 lie outside the list and "0" is a string. Such frames stay in the
// stack, hence four entries, but get no binary name.
TEST(CrashReport, FrameImageIndexMustLieInTheImageList) {
    const QString body = usual + QStringLiteral(R"("faultingThread":0,"threads":[{"frames":[)"
                                                R"({"imageIndex":-1},{"imageIndex":2},)"
                                                R"({"imageIndex":1},{"imageIndex":"0"}]}])");
    const auto report = CrashReporter::report(ips(body), app);
    ASSERT_TRUE(report);
    const JsonValue::Array& stack = *report->second.array();
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_FALSE(get(stack[0], "binaryName"));
    EXPECT_FALSE(get(stack[1], "binaryName"));
    EXPECT_EQ(text(stack[2], "binaryName"), QStringLiteral("libc.so.6"));
    EXPECT_FALSE(get(stack[3], "binaryName"));
}

// --- picking reports and the run ----------------------------------------------------------

class CrashRun : public ::testing::Test {
protected:
    // Every upload is answered with 200 unless a test says otherwise. The endpoint is the fake
    // server's plain http address, which is accepted because it is a loopback one.
    CrashRun() : settings(settingsDir.path() + QStringLiteral("/s.conf")) {
        now = QDateTime::currentDateTimeUtc();
        fake.answer(QStringLiteral("POST"), QStringLiteral("/v1/crash"), fake::Reply::empty(200));
        settings.set(SettingsKeys::crashReportEndpoint, fake.baseUrl().toString());
    }

    // A report file dated `secondsAgo` before now.
    QString write(const QString& name, qint64 secondsAgo, const QString& content = {}) {
        // Without content the file gets a usable report with an empty thread list.
        const QString path = folder.path() + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((content.isEmpty() ? ips(usual + QStringLiteral(R"("threads":[])")) : content)
                       .toUtf8());
        // Flushed before the time is set: data still in the buffer would be written on closing and
        // give the file a new modification time.
        file.flush();
        file.setFileTime(now.addSecs(-secondsAgo), QFileDevice::FileModificationTime);
        file.close();
        return path;
    }

    // The callbacks hold this fixture and read its members when called, so a changed token counts
    // from the next run on. The result must not outlive the fixture.
    CrashReporter::Setup setup() {
        CrashReporter::Setup s;
        s.folder = folder.path();
        s.settings = &settings;
        s.token = [this]() -> QCoro::Task<std::optional<QString>> {
            // A copy: QCoro 0.8 moves from an lvalue given to co_return.
            std::optional<QString> copy = token;
            co_return copy;
        };
        s.bundleID = app;
        s.version = QStringLiteral("0.1.0");
        // Kept as priority and text in one string, with the syslog numbers: 5 is a notice, 3 an
        // error.
        s.log = [this](int priority, const QString& message) {
            logs << QString::number(priority) + u' ' + message;
        };
        s.now = [this] { return now; };
        return s;
    }

    // Returns when the coroutine has ended, so requests, log and marker can be checked right after
    // it.
    void run() { test_support::awaitTask(CrashReporter::run(setup())); }

    // Seconds since the epoch with a fraction, or 0 as long as no report has been dealt with.
    double marker() { return settings.get(SettingsKeys::crashReportsSentUntil); }
    // The marker value expected for a file written with the same age. Going through milliseconds
    // keeps the fraction of the fixture's clock.
    double secondsOf(qint64 secondsAgo) {
        return double(now.addSecs(-secondsAgo).toMSecsSinceEpoch()) / 1000.0;
    }
    // Tells reports apart by the appVersion in their meta data, in the order the requests arrived.
    // That needs a header with a different version in each report.
    QList<QByteArray> sentIncidents() {
        QList<QByteArray> list;
        for (const fake::Request& request : fake.requests())
            list << request.json()
                        .object()
                        .value(QStringLiteral("meta"))
                        .toObject()
                        .value(QStringLiteral("appVersion"))
                        .toString()
                        .toUtf8();
        return list;
    }

    QTemporaryDir folder;
    // Must stay declared before the settings, whose constructor takes its path: members are
    // initialised in the order of declaration.
    QTemporaryDir settingsDir;
    Settings settings;
    fake::FakeBillbee fake;
    // Read once per test, so file ages and the expected marker are exact however long the test
    // takes.
    QDateTime now;
    // Can hold a token, an empty string or nothing; the last two both mean that there is no token.
    std::optional<QString> token = QStringLiteral("geheim-123");
    QStringList logs;
};

TEST_F(CrashRun, PendingKeepsTheNewestThreeWithinFourteenDays) {
    const QString a = write(QStringLiteral("Stapelmaus-a.ips"), 500);
    const QString b = write(QStringLiteral("Stapelmaus-b.ips"), 400);
    const QString c = write(QStringLiteral("Stapelmaus-c.ips"), 300);
    const QString d = write(QStringLiteral("Stapelmaus-d.ips"), 200);
    write(QStringLiteral("Stapelmaus-old.ips"), CrashReporter::maxAgeSeconds + 1);
    write(QStringLiteral("Stapelmaus-edge.ips"), CrashReporter::maxAgeSeconds);
    // Names that differ in case, ending or prefix. They are newer than all the others, so a
    // wrongly accepted one would push a real report out of the newest three.
    for (const char* name : {"stapelmaus-x.ips", "Stapelmaus-x.IPS", "Stapelmaus-x.crash",
                             "Other-x.ips", "Stapelmaus-x.ips.txt"})
        write(QString::fromUtf8(name), 100);
    // With the marker at the epoch it shuts nothing out. The report of 500 seconds ago falls away
    // because three newer ones exist, and the rest come oldest first.
    EXPECT_EQ(CrashReporter::pending(folder.path(), QDateTime::fromSecsSinceEpoch(0), now),
              (QStringList{b, c, d}));
    // A report dated exactly at the marker is not handled again.
    EXPECT_EQ(CrashReporter::pending(folder.path(), now.addSecs(-300), now), QStringList{d});
    // A folder that does not exist counts as one without reports.
    EXPECT_TRUE(
        CrashReporter::pending(folder.path() + QStringLiteral("/fehlt"), {}, now).isEmpty());
    Q_UNUSED(a);
}

TEST_F(CrashRun, SendsTheNewestThreeOldestFirstAndOnlyOnce) {
    for (int i = 1; i <= 5; ++i) {
        // Report 1 is 500 seconds old and report 5 is 100, each with its own version from "v1" to
        // "v5".
        write(QStringLiteral("Stapelmaus-%1.ips").arg(i), 600 - i * 100,
              ips(usual + QStringLiteral(R"("threads":[])"),
                  header().replace(QStringLiteral("\"1.2\""), QStringLiteral("\"v%1\"").arg(i))));
    }
    run();
    EXPECT_EQ(sentIncidents(), (QList<QByteArray>{"v3", "v4", "v5"}));
    // The marker ends at the newest report, so the two that were left out are behind it and will
    // not be sent later either.
    EXPECT_DOUBLE_EQ(marker(), secondsOf(100));
    const fake::Request first = fake.requests().value(0);
    EXPECT_EQ(first.method, QStringLiteral("POST"));
    EXPECT_EQ(first.header("Authorization"), QByteArrayLiteral("Bearer geheim-123"));
    EXPECT_EQ(first.header("Content-Type"), QByteArrayLiteral("application/json"));
    const QJsonObject digest = first.json().object();
    EXPECT_EQ(digest.keys(), (QStringList{"meta", "stack", "version"}));
    EXPECT_EQ(digest.value(QStringLiteral("version")).toString(), QStringLiteral("0.1.0"));
    EXPECT_EQ(logs, (QStringList{QStringLiteral("5 3 Absturzbericht(e) gefunden"),
                                 QStringLiteral("5 Absturzbericht gesendet"),
                                 QStringLiteral("5 Absturzbericht gesendet"),
                                 QStringLiteral("5 Absturzbericht gesendet")}));

    // The upload is set to succeed again, so a repeated report would show up as a request.
    fake.reset();
    fake.answer(QStringLiteral("POST"), QStringLiteral("/v1/crash"), fake::Reply::empty(200));
    run();
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(CrashRun, AFailureStopsTheRunAndKeepsTheMarker) {
    write(QStringLiteral("Stapelmaus-1.ips"), 300);
    write(QStringLiteral("Stapelmaus-2.ips"), 200);
    write(QStringLiteral("Stapelmaus-3.ips"), 100);
    // The first upload gets 200 and the second 204, which counts as a failure although it is a 2xx
    // status. The third report is then not tried, and the marker stays at the first.
    fake.enqueue(QStringLiteral("POST"), QStringLiteral("/v1/crash"), fake::Reply::empty(200));
    fake.enqueue(QStringLiteral("POST"), QStringLiteral("/v1/crash"), fake::Reply::empty(204));
    run();
    EXPECT_EQ(fake.requests().size(), 2);
    EXPECT_DOUBLE_EQ(marker(), secondsOf(300));
    ASSERT_EQ(logs.size(), 3);
    EXPECT_TRUE(logs[2].startsWith(QStringLiteral("3 Absturzbericht nicht gesendet: ")));
    logs.clear();

    // A redirect is a failure too, and the token never follows it.
    fake.reset();
    fake.answer(QStringLiteral("POST"), QStringLiteral("/v1/crash"),
                fake::Reply::empty(307).header("Location", "http://127.0.0.1:9/elsewhere"));
    // The run starts again with the report that failed and stops there: one request, with the
    // marker where it was.
    run();
    EXPECT_EQ(fake.requests().size(), 1) << logs.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(marker(), secondsOf(300));
}

TEST_F(CrashRun, AnotherApplicationsReportIsPassedWithoutUpload) {
    write(QStringLiteral("Stapelmaus-1.ips"), 200,
          ips(usual + QStringLiteral(R"("threads":[])"), header(QStringLiteral("org.other"))));
    // Text that is no report at all is passed like a foreign one. The marker moves past both, so
    // they are not read again at each run.
    write(QStringLiteral("Stapelmaus-2.ips"), 100, QStringLiteral("kaputt"));
    run();
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_DOUBLE_EQ(marker(), secondsOf(100));
}

TEST_F(CrashRun, WithoutTokenOrEndpointNothingHappens) {
    write(QStringLiteral("Stapelmaus-1.ips"), 100);
    token = QString();
    run();
    token = std::nullopt;
    run();
    token = QStringLiteral("geheim-123");
    settings.remove(SettingsKeys::crashReportEndpoint);
    run();
    EXPECT_TRUE(fake.requests().isEmpty());
    // Not even the number of reports found is logged, and the marker stays at 0, so the report is
    // still there for a run with token and endpoint.
    EXPECT_TRUE(logs.isEmpty());
    EXPECT_EQ(marker(), 0);
}

// Only https, or http to a loopback name; anything else fails before any request.
TEST_F(CrashRun, OnlySafeEndpointsAreUsed) {
    write(QStringLiteral("Stapelmaus-1.ips"), 100);
    for (const char* endpoint : {"http://192.168.1.5:8080", "ftp://localhost/x", "kein url"}) {
        settings.set(SettingsKeys::crashReportEndpoint, QString::fromUtf8(endpoint));
        run();
    }
    EXPECT_TRUE(fake.requests().isEmpty());
    // Two lines for each of the three runs: unlike a missing endpoint, an unusable one is logged.
    // The marker stays, so the report can still go out later.
    EXPECT_EQ(logs.size(), 6) << logs.join(u'\n').toStdString();
    EXPECT_EQ(marker(), 0);

    QUrl loopback = fake.baseUrl();
    // Mixed case in the host name must not keep it from being taken as loopback. This run also
    // sends the report that the refused endpoints left waiting.
    loopback.setHost(QStringLiteral("LocalHost"));
    settings.set(SettingsKeys::crashReportEndpoint, loopback.toString());
    run();
    EXPECT_EQ(fake.requests().size(), 1);
    EXPECT_DOUBLE_EQ(marker(), secondsOf(100));
}

// What lies in the reports folder beside the reports: a FIFO (a read would wait for good), a
// link (maybe to a file of someone else's) and a file far larger than any report. The run
// neither waits nor reads them whole: it sends the one real report and passes the others.
TEST_F(CrashRun, OnlyPlainFilesOfAReportsSizeAreRead) {
    const QString real = write(QStringLiteral("Stapelmaus-1.ips"), 400);
    const QString big = write(QStringLiteral("Stapelmaus-2.ips"), 300);
    {
        // Grown to one byte above the limit. Resizing changes the modification time, so the age is
        // set again; the block closes the file before the run.
        QFile grown(big);
        ASSERT_TRUE(grown.open(QIODevice::ReadWrite));
        ASSERT_TRUE(grown.resize(CrashReporter::maxReportBytes + 1));
        grown.setFileTime(now.addSecs(-300), QFileDevice::FileModificationTime);
    }
    ASSERT_TRUE(special::fifo(folder.filePath(QStringLiteral("Stapelmaus-3.ips"))));
    ASSERT_TRUE(special::link(real, folder.filePath(QStringLiteral("Stapelmaus-4.ips"))));

    // The FIFO and the link are left out already here, while the oversized file is still listed:
    // its size matters only when the run comes to read it.
    EXPECT_EQ(CrashReporter::pending(folder.path(), QDateTime::fromSecsSinceEpoch(0), now),
              (QStringList{real, big}));
    run();
    EXPECT_EQ(fake.requests().size(), 1);
    // The oversized one is given up like any unusable report.
    EXPECT_DOUBLE_EQ(marker(), secondsOf(300));
}
