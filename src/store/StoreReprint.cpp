// Printing a stored label again, showing it in the file manager, and the test label. None of
// them buys anything or talks to the service.
#include "model/Journal.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

namespace {

const QString fromBillbee =
    QStringLiteral("Diese Sendung stammt aus Billbee – das Label liegt nicht auf diesem Rechner.");

QString missingLabel(const Shipment& shipment, const QString& tail) {
    if (shipment.labelFile.isEmpty()) return fromBillbee;
    return QStringLiteral("Das gespeicherte Label fehlt (") + shipment.labelFile + u')' + tail;
}

} // namespace

void Store::setFileViewer(FileViewer* viewer) {
    fileViewer_ = viewer;
}

void Store::reprint(const Shipment& shipment) {
    const auto file = labelURL(shipment);
    if (!file) {
        setStatus(missingLabel(shipment, QStringLiteral(". Es wird nichts neu gekauft.")), true);
        return;
    }
    try {
        QString printFile = *file;
        if (!shipment.code.isEmpty() && settings_->get(SettingsKeys::labelCode)) {
            printFile = labelsFolder() + QStringLiteral("/_druck.pdf");
            Printing::stamped(*file, shipment.code, printFile);
        }
        Printing::print(printFile, labelPrintSettings());
    } catch (const std::exception& error) {
        setStatus(userMessage(error), true);
        return;
    }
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

QString Store::testPrint(std::optional<PaperSize> size) {
    try {
        const QString testFile = labelsFolder() + QStringLiteral("/_testdruck.pdf");
        Printing::testPDF(size, testFile);
        QString printFile = testFile;
        if (settings_->get(SettingsKeys::labelCode)) {
            printFile = labelsFolder() + QStringLiteral("/_testdruck-code.pdf");
            Printing::stamped(testFile, JournalEntry::makeCode(1, QDateTime::currentDateTime()),
                              printFile);
        }
        Printing::print(printFile, labelPrintSettings());
    } catch (const std::exception& error) {
        return userMessage(error);
    }
    return QStringLiteral("Testdruck gesendet.");
}
