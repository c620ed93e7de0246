/*
 * Reads the test queues' settings from the environment and asks the CUPS command-line tools about
 * jobs. settledJobs polls lpstat until nothing is pending, and settledJob reduces its result to
 * one id, which fits jobAttributes and jobDocument. Nothing is cached between calls, so lpstat and
 * ipptool run anew for each query.
 */
#include "CupsQueues.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <algorithm>

namespace CupsQueues {

namespace {

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QList<int> jobIds(const QString& queue, const QString& which) {
    // The whitespace after the digits keeps out queues with a longer name: for queue "a", the line
    // "a-7 " gives 7, while "a-2-7 " does not match.
    const QRegularExpression id(QStringLiteral("^") + QRegularExpression::escape(queue) +
                                    QStringLiteral("-(\\d+)\\s"),
                                QRegularExpression::MultilineOption);
    QList<int> ids;
    auto matches =
        id.globalMatch(runTool(QStringLiteral("/usr/bin/lpstat"),
                               {QStringLiteral("-W"), which, QStringLiteral("-o"), queue}));
    while (matches.hasNext())
        ids.append(matches.next().captured(1).toInt());
    return ids;
}

} // namespace

QString labelQueue() {
    return env("STAPELMAUS_CUPS_LABEL_QUEUE");
}
QString labelOutput() {
    return env("STAPELMAUS_CUPS_LABEL_OUTPUT");
}
QString pdfQueue() {
    return env("STAPELMAUS_CUPS_PDF_QUEUE");
}
QString pdfOutput() {
    return env("STAPELMAUS_CUPS_PDF_OUTPUT");
}

QString missingSchedulerHint() {
    return QStringLiteral("no CUPS scheduler: run the tests through scripts/test "
                          "(scripts/services/cups.sh exports the queues)");
}

QList<int> settledJobs(const QString& queue) {
    QDeadlineTimer deadline(60000);
    while (!jobIds(queue, QStringLiteral("not-completed")).isEmpty()) {
        if (deadline.hasExpired()) return {-1};
        QThread::msleep(100);
    }
    QList<int> done = jobIds(queue, QStringLiteral("completed"));
    // Sorted by number because settledJob takes the last id as the newest. The {-1} returned above
    // passes through it as -1.
    std::sort(done.begin(), done.end());
    return done;
}

int settledJob(const QString& queue) {
    const QList<int> done = settledJobs(queue);
    return done.isEmpty() ? 0 : done.last();
}

QMap<QString, QString> jobAttributes(int jobId) {
    // A socket path contains slashes, which must be encoded to fit the host part of the URI. The
    // two-argument arg() below fills both markers in one pass, so a "%2F" in the server text is
    // not taken for the marker %2.
    const QString server = QString::fromUtf8(QUrl::toPercentEncoding(env("CUPS_SERVER")));
    const QString out =
        runTool(QStringLiteral("/usr/bin/ipptool"),
                {QStringLiteral("-tv"),
                 QStringLiteral("ipp://%1/jobs/%2").arg(server, QString::number(jobId)),
                 QStringLiteral("get-job-attributes.test")});
    static const QRegularExpression line(QStringLiteral("^\\s+([\\w-]+) \\([^)]*\\) = (.*)$"),
                                         QRegularExpression::MultilineOption);
    QMap<QString, QString> attributes;
    auto matches = line.globalMatch(out);
    while (matches.hasNext()) {
        const auto match = matches.next();
        attributes.insert(match.captured(1), match.captured(2));
    }
    return attributes;
}

QString jobDocument(int jobId) {
    // Padded to five digits: job 42 gives d00042-001.
    return env("STAPELMAUS_CUPS_DIR") +
           QStringLiteral("/spool/d%1-001").arg(jobId, 5, 10, QLatin1Char('0'));
}

} // namespace CupsQueues
