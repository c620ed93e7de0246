#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class Settings;

// The label-printer options, read afresh from the user settings on every print.
struct PrintSettings {
    QString printer;  // CUPS queue; empty means the system's default queue
    QString pageSize; // PPD paper key sent as PageSize; empty sends none
    bool fitToPage = true;
    QString extra; // further words for lp, separated by blanks

    // From the keys "printer", "pageSize", "fitToPage" and "lpExtra" of the caller's
    // settings; nothing is cached.
    static PrintSettings from(const Settings& settings);

    friend bool operator==(const PrintSettings&, const PrintSettings&) = default;
};

// One paper size a queue's PPD declares.
struct PaperSize {
    QString id;   // the PPD paper key
    QString name; // the PPD's translation text, else the key
    double widthPt = 0;
    double heightPt = 0;

    // The picker text, e.g. "A4 – 210 × 297 mm".
    QString label() const;

    friend bool operator==(const PaperSize&, const PaperSize&) = default;
};

size_t qHash(const PaperSize& size, size_t seed = 0) noexcept;

// The print service's tools and the label PDFs. The synchronous functions are stateless and
// may run on any thread; the ...Async ones run on the main thread without blocking it.
// Failures of the label road throw AppError with a German message.
namespace Printing {

struct ToolResult {
    int status = -1; // exit status; -1 when the tool could not be started or was killed
    QString out;
    QString err;
    bool timedOut = false;  // the tool did not end within the time limit and was killed
    bool ownerGone = false; // the one who asked went away first and the tool was killed
};

// Why a print fails, or a printer list stays empty, when the print service does not answer
// in time.
inline const QString serviceSilentReason = QStringLiteral("Der Druckdienst antwortet nicht.");
// What a print fails with then.
inline const QString serviceSilent = QStringLiteral("Druck fehlgeschlagen: ") + serviceSilentReason;

// How long a print tool may take before it counts as not answering (15 s; tests shorten it).
std::chrono::milliseconds toolTimeLimit();
void setToolTimeLimit(std::chrono::milliseconds limit);

// Runs a tool with exactly these arguments (no shell), standard input from the null device,
// and waits for it, at most the time limit. Output and error are read as UTF-8 with bad
// bytes replaced. For worker threads and the command-line modes.
ToolResult run(const QString& program, const QStringList& arguments);
// The same on the main thread without blocking it: the event loop runs while the tool does.
// When an owner is given and goes away, the tool is killed and the wait ends with ownerGone.
QCoro::Task<ToolResult> runAsync(QString program, QStringList arguments,
                                 QPointer<const QObject> owner = {});
// How many runAsync() waits are under way.
int runningTools();

// The system's default queue ("lpstat -d"), or nothing, without blocking the main thread;
// throws AppError(serviceSilent) when the print service does not answer in time. Nothing, too,
// once the owner is gone: the question is not asked on.
QCoro::Task<std::optional<QString>> defaultPrinterAsync(QPointer<const QObject> owner = {});
// The queues and the default queue, as the print service lists them.
struct PrinterList {
    QStringList queues;    // in the order "lpstat -e" lists them
    QString systemDefault; // empty when none is set
    bool silent = false;   // the print service did not answer in time: both are empty
};
// Both without blocking the main thread. The view that asks is the owner: once it goes, the
// print service is no longer asked and the list that comes back is empty.
QCoro::Task<PrinterList> printerListAsync(QPointer<const QObject> owner = {});
// The default queue in the output of "lpstat -d": the text behind its last ": ".
std::optional<QString> defaultQueueIn(const QString& out);
// The queue names in the output of "lpstat -e": one a line, blanks kept, empty lines dropped.
QStringList queueNamesIn(const QString& out);
// The paper sizes the queue's PPD declares, in file order; empty when it cannot be read.
QList<PaperSize> paperSizes(const QString& printer);
// The paper sizes in a PPD file's bytes (UTF-8, else ISO Latin-1).
QList<PaperSize> paperSizesInPpd(const QByteArray& ppd);

// Prints a PDF on the label printer without blocking the main thread. Throws AppError; a
// print service that does not answer in time fails with serviceSilent.
// A title names the job in the print service (else it is the file's name), so that the job
// of a label can be found again (labelJob).
QCoro::Task<void> printAsync(QString pdfPath, PrintSettings settings, QString title = {});
// The arguments for lp that printAsync() uses for the given queue.
QStringList labelPrintArguments(const QString& queue, const PrintSettings& settings,
                                const QString& pdfPath, const QString& title = {});
// The newest job of the queue (of any queue when `queue` is empty: the system's default may
// change), waiting or done, with the title that was created at `since` or later; none when the
// print service knows none or does not answer in time. Asks on a worker thread without
// blocking the main thread.
QCoro::Task<std::optional<int>> labelJobAsync(QString title, QDateTime since, QString queue);

// Writes a one-page test label: a frame 12 pt inside the edge and one line of text. Without a
// size the label is 101 × 54 mm; the page is always landscape. Throws AppError.
void testPDF(const std::optional<PaperSize>& size, const QString& path);

// Writes a copy of a label PDF with the pack code at the bottom right of its first page.
// The target is replaced only when the whole copy is written, so it may be the source.
// Throws AppError.
void stamped(const QString& pdfPath, const QString& code, const QString& targetPath);

// Rewrites a finished PDF so that every page shows "Seite i von n" at its top and bottom
// right. False when the file cannot be read or replaced; it then stays as it was.
bool addPageCounts(const QString& pdfPath);

// A grey copy of an image at the same size (alpha kept), or the image itself when it is empty.
QImage grayscale(const QImage& image);

} // namespace Printing
