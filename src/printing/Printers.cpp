/*
 * Asks CUPS for queues, the default queue and paper sizes, sends label PDFs to lp, and finds the
 * job a print has become. Queue questions and printing run the command-line tools through
 * runAsync(), and a timeout is handled before the output is used. PPD downloads and job lookups
 * talk to the scheduler directly over limitedConnection(), under the same time limit. The
 * functions that parse output or build arguments touch no service. A job is found by the title
 * printAsync() passed on, so labelJobAsync() needs that same title.
 */
#include "client/AppError.h"
#include "printing/Printing.h"
#include "settings/Settings.h"

#include <QCoroFuture>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cups/cups.h>
#include <limits>
#include <memory>

namespace {

// Absolute paths, so the PATH of the environment has no say in which program runs.
const QString lpstat = QStringLiteral("/usr/bin/lpstat");
const QString lp = QStringLiteral("/usr/bin/lp");

// A point is 1/72 inch and an inch 25.4 mm: 595 pt gives 209.9 and shows as 210. The check comes
// before the cast because a double outside the range of qint64 has no defined integer value.
QString millimetres(double points) {
    const double mm = std::round(points / 72.0 * 25.4);
    if (!std::isfinite(mm) || std::abs(mm) > double(std::numeric_limits<qint64>::max() / 2))
        return QStringLiteral("?");
    return QString::number(qint64(mm));
}

// A PPD text as UTF-8 when it is valid UTF-8, else as ISO Latin-1 (older drivers).
QString decodePpd(const QByteArray& bytes) {
    // Stateless makes a sequence cut off at the end count as an error, where a stateful decoder
    // would keep it for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

// Nothing means the file could not be opened, while an empty file gives empty bytes. paperSizes()
// turns to the scheduler only for the former.
std::optional<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

// A connection of its own to the scheduler that carries the print tools' time limit, so a
// scheduler that takes a request and never answers ends the wait.
http_t* limitedConnection() {
    // The limit is needed in two units: httpConnect2() takes milliseconds, httpSetTimeout()
    // seconds, so 15000 becomes 15.0. The first covers connecting, the second the waits
    // afterwards.
    const int limitMs = int(Printing::toolTimeLimit().count());
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                limitMs, nullptr);
    if (!http) return nullptr;
    // Asked each time a wait passes the limit: giving up is the answer.
    httpSetTimeout(
        http, limitMs / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
    return http;
}

// On Linux CUPS keeps the PPDs readable only by root and the lp group; the scheduler hands
// out the same file to everyone.
std::optional<QByteArray> ppdFromScheduler(const QString& queue) {
    // Removed from disk when it goes out of scope, on the early returns too.
    QTemporaryFile file;
    if (!file.open()) return std::nullopt;
    const std::unique_ptr<http_t, HttpClose> http(limitedConnection());
    if (!http) return std::nullopt;
    // The queue name becomes one path segment: "Büro 1" is asked for as
    // "/printers/B%C3%BCro%201.ppd".
    const QByteArray resource = "/printers/" + QUrl::toPercentEncoding(queue) + ".ppd";
    if (cupsGetFd(http.get(), resource.constData(), file.handle()) != HTTP_STATUS_OK)
        return std::nullopt;
    // The download was written through the bare descriptor and left its position at the end, so
    // reading has to go back to the start.
    file.seek(0);
    return file.readAll();
}

} // namespace

// The result holds copies, so a print under way keeps its options when the settings change
// meanwhile.
PrintSettings PrintSettings::from(const Settings& settings) {
    PrintSettings result;
    result.printer = settings.get(SettingsKeys::printer);
    result.pageSize = settings.get(SettingsKeys::pageSize);
    result.fitToPage = settings.get(SettingsKeys::fitToPage);
    result.extra = settings.get(SettingsKeys::lpExtra);
    return result;
}

QString PaperSize::label() const {
    return name + QStringLiteral(" – ") + millimetres(widthPt) + QStringLiteral(" × ") +
           millimetres(heightPt) + QStringLiteral(" mm");
}

// Mixes the same fields the defaulted == compares, so equal sizes hash alike. A field that ==
// ignored must not enter here.
size_t qHash(const PaperSize& size, size_t seed) noexcept {
    return qHashMulti(seed, size.id, size.name, size.widthPt, size.heightPt);
}

namespace Printing {

QCoro::Task<std::optional<QString>> defaultPrinterAsync(QPointer<const QObject> owner) {
    const QStringList arguments{QStringLiteral("-d")};
    const ToolResult answer = co_await runAsync(lpstat, arguments, owner);
    if (answer.ownerGone) co_return std::nullopt;
    if (answer.timedOut) throw AppError(serviceSilent);
    co_return defaultQueueIn(answer.out);
}

QCoro::Task<PrinterList> printerListAsync(QPointer<const QObject> owner) {
    PrinterList list;
    // Remembered now, because later a null pointer could mean either that no owner was given or
    // that it has gone.
    const bool owned = !owner.isNull();
    const QStringList queuesArguments{QStringLiteral("-e")};
    const ToolResult queues = co_await runAsync(lpstat, queuesArguments, owner);
    if (queues.ownerGone) co_return list;
    // A service that kept one question waiting would keep the next one waiting too.
    if (queues.timedOut) {
        list.silent = true;
        co_return list;
    }
    // A gone owner passed on would look to runAsync() like none at all, and the second tool would
    // run to its end for nobody.
    if (owned && !owner) co_return list;
    const QStringList defaultArguments{QStringLiteral("-d")};
    const ToolResult fallback = co_await runAsync(lpstat, defaultArguments, owner);
    if (fallback.ownerGone) co_return list;
    if (fallback.timedOut) {
        list.silent = true;
        co_return list;
    }
    // Filled only once both answers are in, so every earlier return hands back empty queues and an
    // empty default.
    list.queues = queueNamesIn(queues.out);
    list.systemDefault = defaultQueueIn(fallback.out).value_or(QString());
    co_return list;
}

// "system default destination: Label_1" gives "Label_1". The last ": " counts, so a colon earlier
// in a translated message does no harm; output without one means that no default is set.
std::optional<QString> defaultQueueIn(const QString& out) {
    const qsizetype at = out.lastIndexOf(QStringLiteral(": "));
    if (at < 0) return std::nullopt;
    const QString name = out.mid(at + 2).trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QStringList queueNamesIn(const QString& out) {
    // Skipping empty parts also drops the one behind the final line break, which would otherwise
    // show up as a queue without a name.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    return out.split(lineBreak, Qt::SkipEmptyParts);
}

QList<PaperSize> paperSizesInPpd(const QByteArray& ppd) {
    const QString ppdText = decodePpd(ppd);
    // A line such as *PaperDimension A4/DIN A4: "595 842" gives the key A4, the name DIN A4, and
    // width and height in points. The part from the slash on is optional. Multiline mode lets ^
    // match at each line; without it only the very start of the file could match.
    static const QRegularExpression pattern(
        QStringLiteral(
            R"re(^\*PaperDimension\s+([^/:\s]+)(?:/([^:]*))?:\s*"([\d.]+)\s+([\d.]+)")re"),
        QRegularExpression::MultilineOption);
    QList<PaperSize> sizes;
    if (!pattern.isValid()) return sizes;
    auto matches = pattern.globalMatch(ppdText);
    while (matches.hasNext()) {
        const auto match = matches.next();
        bool widthOk = false;
        bool heightOk = false;
        const double width = match.captured(3).toDouble(&widthOk);
        const double height = match.captured(4).toDouble(&heightOk);
        // The pattern also lets through digits with several dots, such as 1.2.3. These fail to
        // convert, and only that size is skipped.
        if (!widthOk || !heightOk) continue;
        const QString key = match.captured(1);
        const QString translation = match.captured(2);
        sizes.append(PaperSize{key, translation.isEmpty() ? key : translation, width, height});
    }
    return sizes;
}

QList<PaperSize> paperSizes(const QString& printer) {
    // The queue name comes from the settings; it must never reach outside the PPD folder.
    if (printer.isEmpty() || printer.contains(u'/') || printer.startsWith(u'.')) return {};
    // The local file comes first because it needs no connection. The scheduler is asked only when
    // it cannot be opened, and that wait blocks the calling thread.
    auto bytes = readFile(QStringLiteral("/etc/cups/ppd/") + printer + QStringLiteral(".ppd"));
    if (!bytes) bytes = ppdFromScheduler(printer);
    if (!bytes) return {};
    return paperSizesInPpd(*bytes);
}

QStringList labelPrintArguments(const QString& queue, const PrintSettings& settings,
                                const QString& pdfPath, const QString& title) {
    QStringList arguments{QStringLiteral("-d"), queue};
    if (!title.isEmpty()) arguments << QStringLiteral("-t") << title;
    if (!settings.pageSize.isEmpty())
        arguments << QStringLiteral("-o") << QStringLiteral("PageSize=") + settings.pageSize;
    if (settings.fitToPage) arguments << QStringLiteral("-o") << QStringLiteral("fit-to-page");
    // Split at blanks alone, with no quoting: "-o media=A6 -n 2" becomes four arguments, and
    // quotation marks would reach lp as ordinary characters.
    arguments << settings.extra.split(u' ', Qt::SkipEmptyParts);
    arguments << pdfPath;
    return arguments;
}

namespace {

const QString noPrinterSet =
    QStringLiteral("Kein Drucker eingerichtet. Bitte unter Einstellungen → Drucker auswählen.");

// The timeout is tested first: such a result also has status -1 but no error text, and would
// otherwise end in a message without a reason.
void checkPrinted(const ToolResult& result) {
    if (result.timedOut) throw AppError(serviceSilent);
    if (result.status != 0)
        throw AppError(QStringLiteral("Druck fehlgeschlagen: ") + result.err.trimmed());
}

} // namespace

// The parameters are taken by value because the coroutine still needs them after it has been
// suspended, when the caller's own may be gone.
QCoro::Task<void> printAsync(QString pdfPath, PrintSettings settings, QString title) {
    QString queue = settings.printer;
    // A silent service throws from within this call, so an empty queue afterwards really means
    // that no default was found.
    if (queue.isEmpty()) queue = (co_await defaultPrinterAsync()).value_or(QString());
    if (queue.isEmpty()) throw AppError(noPrinterSet);
    checkPrinted(co_await runAsync(lp, labelPrintArguments(queue, settings, pdfPath, title)));
}

QCoro::Task<std::optional<int>> labelJobAsync(QString title, QDateTime since, QString queue) {
    // CUPS keeps creation times in whole seconds. Cutting the fraction off lets a job made at
    // 12:00:05 match a start of 12:00:05.7.
    const qint64 sinceSeconds = since.toSecsSinceEpoch();
    // (Awaited from a named variable: GCC 12 frees a lambda's captures in a co_await
    // expression twice.)
    QFuture<std::optional<int>> asked =
        QtConcurrent::run([title, sinceSeconds, queue]() -> std::optional<int> {
            const std::unique_ptr<http_t, HttpClose> http(limitedConnection());
            if (!http) return std::nullopt;
            cups_job_t* jobs = nullptr;
            const QByteArray name = queue.toUtf8();
            // The 0 asks for the jobs of all users. On failure the count is -1, the loop does not
            // run and the result is nothing.
            const int count =
                cupsGetJobs2(http.get(), &jobs, queue.isEmpty() ? nullptr : name.constData(), 0,
                             CUPS_WHICHJOBS_ALL);
            const QByteArray wanted = title.toUtf8();
            std::optional<int> newest;
            for (int i = 0; i < count; ++i) {
                const cups_job_t& job = jobs[i];
                if (!job.title || wanted != job.title || qint64(job.creation_time) < sinceSeconds)
                    continue;
                // The highest id counts as the newest, whatever order the list has: matches 41, 43
                // and 42 give 43.
                if (!newest || job.id > *newest) newest = job.id;
            }
            cupsFreeJobs(count, jobs);
            return newest;
        });
    co_return co_await asked;
}

} // namespace Printing
