// Printing a stored label again, showing it in the file manager, and the test label. None of
// them buys anything or talks to the service.
#include "client/Alive.h"
#include "model/Journal.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

namespace {

const QString fromBillbee =
    QStringLiteral("Diese Sendung stammt aus Billbee – das Label liegt nicht auf diesem Rechner.");

// An empty labelFile gives the Billbee sentence alone, without number or tail. Otherwise number
// "1001", file "1001-7.pdf" and tail "." give "1001: Das gespeicherte Label fehlt (1001-7.pdf).";
// an empty number drops the prefix.
QString missingLabel(const Shipment& shipment, const QString& tail) {
    if (shipment.labelFile.isEmpty()) return fromBillbee;
    return (shipment.number.isEmpty() ? QString() : shipment.number + QStringLiteral(": ")) +
           QStringLiteral("Das gespeicherte Label fehlt (") + shipment.labelFile + u')' + tail;
}

} // namespace

// With null, revealLabel falls back to the shared viewer.
void Store::setFileViewer(FileViewer* viewer) {
    fileViewer_ = viewer;
}

// The shipment is taken by value because it is still read after the print has been awaited.
QCoro::Task<void> Store::reprint(Shipment shipment) {
    const auto file = labelURL(shipment);
    if (!file) {
        setStatus(missingLabel(shipment, QStringLiteral(". Es wird nichts neu gekauft.")), true);
        co_return;
    }
    const Alive alive(this);
    std::optional<QString> failure;
    try {
        // Stamps the shipment's own code again, so the new paper matches the old; an empty code
        // prints the stored file as it is. printLabel waits for its turn among the other prints.
        co_await printLabel(*file, shipment.code, labelPrintSettings());
    } catch (const std::exception& error) {
        failure = userMessage(error);
    } catch (...) {
        failure = QStringLiteral("Unbekannter Fehler");
    }
    // The failure is carried out of the catch blocks so that this check comes before either
    // outcome touches the store.
    if (!alive) co_return;
    if (failure) {
        setStatus(*failure, true);
        co_return;
    }
    // A label bought here that never reached the printer has now.
    road_->purchasePrinted(shipment.orderId);
    setStatus(shipment.recipient + QStringLiteral(": Nachdruck (kein neues Porto)"), false);
}

void Store::revealLabel(const Shipment& shipment) {
    const auto file = labelURL(shipment);
    if (!file) {
        setStatus(missingLabel(shipment, QStringLiteral(".")), true);
        return;
    }
    (fileViewer_ ? *fileViewer_ : FileViewer::shared()).show(*file);
}

// Returns the text to show instead of setting the status; it is empty when the store closed during
// the wait.
QCoro::Task<QString> Store::testPrint(std::optional<PaperSize> size) {
    const Alive alive(this);
    const PrintSettings settings = labelPrintSettings();
    // Taken here because printLabel, which takes its own turn, is bypassed. The fixed file names
    // below are reused by every test print.
    const auto turn = co_await labelPrintTurns_.takeTurn();
    if (!alive) co_return QString();
    try {
        const QString testFile = labelsFolder() + QStringLiteral("/_testdruck.pdf");
        Printing::testPDF(size, testFile);
        QString printFile = testFile;
        // Read after the wait, unlike the print settings above.
        if (settings_->get(SettingsKeys::labelCode)) {
            printFile = labelsFolder() + QStringLiteral("/_testdruck-code.pdf");
            Printing::stamped(testFile, JournalEntry::makeCode(1, QDateTime::currentDateTime()),
                              printFile);
        }
        // No member is read after this await, so alive is not checked again.
        co_await Printing::printAsync(printFile, settings);
    } catch (const std::exception& error) {
        co_return userMessage(error);
    } catch (...) {
        co_return QStringLiteral("Unbekannter Fehler");
    }
    co_return QStringLiteral("Testdruck gesendet.");
}
