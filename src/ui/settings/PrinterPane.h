#pragma once

#include "printing/PackList.h"
#include "printing/Printing.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

class BrandButton;
class Picker;
class QLabel;
class QLineEdit;
class Store;
class ToggleRow;

// The printer pane: the label printer with its format and fit, the pack list's printer, sides
// and colour, further words for the label print command, and a test print for each printer.
// Every choice is written to its setting at once. The printer list and the paper sizes are
// read without blocking the window each time the pane is made (and the sizes again when the
// label printer changes); a print service that does not answer is named under the lists.
class PrinterPane : public QWidget {
    Q_OBJECT

public:
    explicit PrinterPane(Store& store, QWidget* parent = nullptr);

signals:
    // After the printer list or the paper sizes were taken into the pickers.
    void listsLoaded();
    // After a pack-list test print ended (its result line is set).
    void packTestEnded();

private:
    void loadPrinters();
    void loadSizes();
    void printPackListTest();
    void showPackTest(const Printing::PackListPrintOutcome& outcome);
    void printLabelTest();
    void fillPrinterPickers();
    void fillFormatPicker();
    void fillPackPickers();

    Store& store_;
    QStringList printers_;
    QString systemDefault_;
    QList<PaperSize> sizes_;
    int sizesAsked_ = 0;

    Picker* printer_;
    QLabel* printerSilent_;
    Picker* format_;
    ToggleRow* fit_;
    BrandButton* labelTest_;
    QLabel* labelResult_;
    Picker* packPrinter_;
    QLabel* packPrinterSilent_;
    Picker* duplex_;
    Picker* color_;
    BrandButton* packTest_;
    // The running pack-list test was started with the focus on its button.
    bool packTestByKeyboard_ = false;
    QLabel* packResult_;
    QLineEdit* extra_;
};
