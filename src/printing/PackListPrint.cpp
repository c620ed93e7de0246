/*
 * Prints pack lists as PDFs, either straight to a configured queue through lp or by way of a print
 * dialog. printPackListAsync loads the images, reads the settings and hands both to
 * printPackListWith, which waits for its turn, renders the print file on a worker thread and, with
 * a printer set, runs lp there too. Without one, the dialog is shown on the main thread and
 * printAsChosen carries out its choice. The sending steps return an optional failure message, no
 * value meaning success, which outcomeOf turns into the outcome.
 */
#include "printing/PackList.h"
#include "printing/PdfPages.h"
#include "printing/Printing.h"
#include "settings/Settings.h"

#include <QCoroFuture>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <qcoro/qcorosignal.h>

namespace Printing {

namespace {

const QString lp = QStringLiteral("/usr/bin/lp");
const QString renderFailed = QStringLiteral("Packliste konnte nicht erzeugt werden.");

// All pack-list prints share one print file: one at a time. The turn is taken and given back
// on the main thread; a print that finds it taken awaits it, so the window keeps running.
class PrintTurns : public QObject {
    Q_OBJECT

public:
    static PrintTurns& shared() {
        static PrintTurns turns;
        return turns;
    }
    bool busy = false;

signals:
    void released();
};

// Gives the turn back when destroyed, so early returns and exceptions release it too. Building one
// does not take the turn; takeTurn sets busy first. A copy would release the turn a second time,
// so copying is deleted.
class Turn {
public:
    Turn() = default;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
        PrintTurns& turns = PrintTurns::shared();
        // Cleared before the signal, since a waiter resumed by it tests busy again and would
        // otherwise go back to waiting.
        turns.busy = false;
        emit turns.released();
    }
};

QCoro::Task<std::unique_ptr<Turn>> takeTurn() {
    PrintTurns& turns = PrintTurns::shared();
    // A loop, not a single test: one release can wake several waiters, and the first to resume
    // sets busy again. Nothing suspends between the last test and setting busy, so two prints
    // cannot both get through.
    while (turns.busy)
        co_await qCoro(&turns, &PrintTurns::released);
    turns.busy = true;
    co_return std::make_unique<Turn>();
}

QString printFile() {
    const QString folder = printFolder();
    // Without a folder the path stays empty, which renderPrintFile treats as a failure; otherwise
    // the file would be placed in the root directory.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Packliste.pdf");
}

// Renders into the print file; the file's path, or nothing when that failed.
std::optional<QString> renderPrintFile(const QList<JournalEntry>& entries, const ImageMap& images,
                                       bool color) {
    const QString path = printFile();
    if (path.isEmpty() || !packListPDF(entries, path, images, color)) return std::nullopt;
    return path;
}

std::optional<QString> runLp(const QStringList& arguments) {
    const ToolResult result = run(lp, arguments);
    if (result.timedOut) return serviceSilent;
    if (result.status != 0) return QStringLiteral("Druck fehlgeschlagen: ") + result.err.trimmed();
    return std::nullopt;
}

std::unique_ptr<QPrinter> dialogPrinter(const PackListPrintSettings& settings) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setDuplex(settings.duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
    return printer;
}

// Sends the finished print file where the dialog's choice says: into the file it named, or to
// the chosen queue through lp, scaled to fit the paper.
std::optional<QString> printAsChosen(const QPrinter& printer, const QString& path) {
    if (!printer.outputFileName().isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !saveFile(printer.outputFileName(), file.readAll()))
            return QStringLiteral("Druckvorgang konnte nicht angelegt werden.");
        return std::nullopt;
    }
    if (printer.printerName().isEmpty())
        return QStringLiteral("Druckvorgang konnte nicht angelegt werden.");
    // The list ends in an open -o; the switch below must add exactly one sides value to complete
    // it.
    QStringList arguments{QStringLiteral("-d"), printer.printerName(),
                          QStringLiteral("-o"), QStringLiteral("media=A4"),
                          QStringLiteral("-o"), QStringLiteral("fit-to-page"),
                          QStringLiteral("-o")};
    switch (printer.duplex()) {
    case QPrinter::DuplexLongSide:
        arguments << QStringLiteral("sides=two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        arguments << QStringLiteral("sides=two-sided-short-edge");
        break;
    default:
        arguments << QStringLiteral("sides=one-sided");
        break;
    }
    if (printer.copyCount() > 1)
        arguments << QStringLiteral("-n") << QString::number(printer.copyCount());
    // Pages 2 to 4 give page-ranges=2-4. A first page of 0 means that no range was set, and the
    // whole file is printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        arguments
            << QStringLiteral("-o")
            << QStringLiteral("page-ranges=%1-%2").arg(printer.fromPage()).arg(printer.toPage());
    arguments << path;
    return runLp(arguments);
}

PackListPrintOutcome failed(const QString& message) {
    return {PackListPrintOutcome::failed, message};
}

PackListPrintOutcome outcomeOf(const std::optional<QString>& failure) {
    return failure ? failed(*failure) : PackListPrintOutcome{};
}

std::optional<QString> checkPrintFile(const QString& path) {
    const auto frames = pageFrames(path);
    if (!frames || frames->isEmpty())
        return QStringLiteral("Packliste konnte nicht geöffnet werden.");
    return std::nullopt;
}

QCoro::Task<PackListPrintOutcome> printThroughDialogAsync(QString path,
                                                          PackListPrintSettings settings) {
    if (auto failure = checkPrintFile(path)) co_return failed(*failure);
    // Declared before the dialog, which holds a plain pointer to it, so that it is destroyed after
    // the dialog.
    auto printer = dialogPrinter(settings);
    // Deleted here, not on close: a dialog deleted on close would take the awaited signal along.
    const auto dialog = std::make_unique<QPrintDialog>(printer.get());
    dialog->setWindowModality(Qt::ApplicationModal);
    // show returns at once, unlike exec, so no nested event loop runs; the coroutine waits for
    // finished instead.
    dialog->show();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return PackListPrintOutcome{PackListPrintOutcome::cancelled, {}};
    co_return outcomeOf(printAsChosen(*printer, path));
}

} // namespace

PackListPrintSettings PackListPrintSettings::from(const Settings& settings) {
    PackListPrintSettings result;
    result.printer = settings.get(SettingsKeys::packPrinter);
    result.duplex = settings.get(SettingsKeys::packDuplex);
    result.color = settings.get(SettingsKeys::packColor);
    return result;
}

// With duplex on and colour off, the options after the printer are media=A4,
// sides=two-sided-long-edge and print-color-mode=monochrome, each behind its own -o; the file
// comes last.
QStringList packListPrintArguments(const PackListPrintSettings& settings, const QString& pdfPath) {
    return {QStringLiteral("-d"),
            settings.printer,
            QStringLiteral("-o"),
            QStringLiteral("media=A4"),
            QStringLiteral("-o"),
            QStringLiteral("sides=") + (settings.duplex ? QStringLiteral("two-sided-long-edge")
                                                        : QStringLiteral("one-sided")),
            QStringLiteral("-o"),
            QStringLiteral("print-color-mode=") +
                (settings.color ? QStringLiteral("color") : QStringLiteral("monochrome")),
            pdfPath};
}

QCoro::Task<PackListPrintResult> printPackListAsync(QList<JournalEntry> entries,
                                                    QPointer<Settings> stored) {
    ImageMap images = co_await prefetchPackListImages(entries);
    // Read only after the images have loaded: the Settings object may be gone by then, in which
    // case the QPointer is null and the defaults apply.
    const PackListPrintSettings settings =
        stored ? PackListPrintSettings::from(*stored) : PackListPrintSettings{};
    const PackListPrintOutcome outcome =
        co_await printPackListWith(std::move(entries), settings, std::move(images));
    PackListPrintResult result;
    // A cancelled dialog sets no failure, so this result does not tell it apart from a successful
    // print.
    if (outcome.kind == PackListPrintOutcome::failed) result.failure = outcome.message;
    result.printer = settings.printer;
    co_return result;
}

// The parameters are held by value in the coroutine frame, so the worker's references to them stay
// valid until the await ends.
QCoro::Task<PackListPrintOutcome>
printPackListWith(QList<JournalEntry> entries, PackListPrintSettings settings, ImageMap images) {
    // The turn is awaited here; rendering and lp happen on a worker thread.
    const std::unique_ptr<Turn> turn = co_await takeTurn();
    // Written by the worker and read only after the await, so they need no lock.
    std::optional<QString> path;
    std::optional<QString> printed;
    // A future, unlike a thread's finished signal, cannot end unseen before the wait begins.
    co_await QtConcurrent::run([&] {
        path = renderPrintFile(entries, images, settings.color);
        if (path && !settings.printer.isEmpty())
            printed = runLp(packListPrintArguments(settings, *path));
    });
    // Tested first: after a failed rendering printed is empty too, and outcomeOf would take that
    // for success.
    if (!path) co_return failed(renderFailed);
    if (!settings.printer.isEmpty()) co_return outcomeOf(printed);
    // The dialog belongs to the main thread; the turn is kept until it has printed.
    co_return co_await printThroughDialogAsync(*path, settings);
}

} // namespace Printing

#include "PackListPrint.moc"
