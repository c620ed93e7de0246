/*
 * Builds the printer settings and keeps the controls, the stored settings and the answers of the
 * print service in step. The constructor lays out the cards, connects the controls and fills the
 * pickers from what is stored; then loadPrinters() asks for the queues, and its answer starts
 * loadSizes(). A picker only writes its setting; the change signal of Settings then refills what
 * depends on it, so a value written elsewhere takes the same path. Both lists arrive later and are
 * kept in printers_, systemDefault_ and sizes_, from which the fill methods and the label test
 * read.
 */
#include "ui/settings/PrinterPane.h"

#include "demo/Demo.h"
#include "printing/PackList.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/Picker.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/BrandButton.h"

#include <QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <utility>

namespace {

constexpr int printerControlWidth = 250;
// The result line for a pack list that went out; for a failure showPackTest() shows the message of
// the outcome instead.
const QString sent = QStringLiteral("Testdruck gesendet.");

// The default entry, one per queue, and the stored queue when the system no longer lists it
// (it stays stored and is still used for printing).
QList<Picker::Entry> printerEntries(const QStringList& printers, const QString& stored,
                                    const QString& defaultText) {
    // The default carries the empty string as its value, so an empty setting selects it. With the
    // queues A and B and a stored C the list reads default, A, B, "C (nicht gefunden)"; with B
    // stored it ends at B.
    QList<Picker::Entry> entries{{QString(), defaultText}};
    for (const QString& name : printers)
        entries.append({name, name});
    // Without this entry the picker would find no match for the stored queue and select nothing.
    // The value stays the bare queue name; only the shown text carries the remark.
    if (!stored.isEmpty() && !printers.contains(stored))
        entries.append({stored, stored + QStringLiteral(" (nicht gefunden)")});
    return entries;
}

// One width for the pickers and the text field of the pane, so that their edges line up across the
// cards.
Picker* picker(QWidget* parent) {
    auto* control = new Picker(parent);
    settingsControl(control, printerControlWidth);
    return control;
}

// Under a printer list that stays empty because the print service does not answer; hidden
// until then.
QLabel* silentNote(const QString& name) {
    QLabel* note = cardNote(Printing::serviceSilentReason);
    note->setObjectName(name);
    note->setContentsMargins(16, 0, 16, 12);
    // Hidden explicitly: a child that was merely never shown would appear together with its card.
    // loadPrinters() decides later whether it is seen.
    note->hide();
    return note;
}

BrandButton* testButton() {
    return new BrandButton(QStringLiteral("Testdruck"), GhostButtonStyle(14));
}

// Runs a piece of work off the main thread and waits for it without blocking the window. A
// future, unlike a thread's finished signal, cannot end unseen before the wait begins.
template <class Work> QCoro::Task<void> offMainThread(Work work) {
    // The work may hold references only to things that live until this wait is over, so a caller
    // has to await the task while they still exist.
    co_await QtConcurrent::run(std::move(work));
}

// The name is taken by value because a coroutine's parameters live in its own frame; a reference
// to the caller's string could dangle after the first suspension. The worker fills sizes by
// reference, and it is read only after the wait, so it needs no lock. An empty name starts no work
// and gives an empty list.
QCoro::Task<QList<PaperSize>> readPaperSizes(QString printer) {
    QList<PaperSize> sizes;
    if (!printer.isEmpty())
        co_await offMainThread([&sizes, &printer] { sizes = Printing::paperSizes(printer); });
    co_return sizes;
}

// The demo orders four times over; no pictures are fetched for a test.
QCoro::Task<Printing::PackListPrintOutcome>
printDemoPackList(Printing::PackListPrintSettings settings) {
    // An exception becomes a failed outcome here. Let through, it would keep showPackTest() from
    // getting an outcome, and the test button would stay disabled. The co_await has to stay inside
    // the block, since an error from the print can surface only when its result is taken.
    try {
        co_return co_await Printing::printPackListWith(Demo::packEntries(4), std::move(settings),
                                                       {});
    } catch (...) {
        co_return Printing::PackListPrintOutcome{
            Printing::PackListPrintOutcome::failed,
            QStringLiteral("Packliste konnte nicht erzeugt werden.")};
    }
}

} // namespace

// The connections are made before the pickers are filled. That writes nothing back, because a
// Picker reports only the seller's own choice, not entries set from code. Several lambdas keep a
// reference to the store's settings, so the store has to outlive the pane.
PrinterPane::PrinterPane(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    Settings& settings = store_.settings();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto* label = new SettingsCard(QStringLiteral("Versandlabel"), QString(), this);
    printer_ = picker(this);
    printer_->setObjectName(QStringLiteral("printerPicker"));
    label->addRow(new SettingRow(QStringLiteral("Etikettendrucker"),
                                 QStringLiteral("Auf diesem Drucker landen die gekauften Labels."),
                                 printer_));
    printerSilent_ = silentNote(QStringLiteral("printerSilentNote"));
    label->addRow(printerSilent_);
    label->addLine();
    format_ = picker(this);
    format_->setObjectName(QStringLiteral("formatPicker"));
    label->addRow(new SettingRow(QStringLiteral("Etikettenformat"),
                                 QStringLiteral("Die Größe der eingelegten Etiketten. Zur Auswahl "
                                                "steht, was der Drucker anbietet."),
                                 format_));
    label->addLine();
    // The row reaches its setting through these two functions, which is why it has no connection
    // further down. Reading falls back to true when nothing is stored, and fit_->sync() in the
    // change handler makes it follow a value written elsewhere.
    fit_ = new ToggleRow(QStringLiteral("Label aufs Etikett einpassen"),
                         QStringLiteral("Verkleinert oder vergrößert das Label, bis es ganz aufs "
                                        "Etikett passt. Wie groß das Label selbst ist, legt "
                                        "Billbee beim Versanddienstleister fest."),
                         {[&settings] { return settings.flag(SettingsKeys::fitToPage, true); },
                          [&settings](bool on) { settings.setFlag(SettingsKeys::fitToPage, on); }});
    fit_->setObjectName(QStringLiteral("fitRow"));
    label->addRow(fit_);
    label->addLine();
    labelTest_ = testButton();
    labelTest_->setObjectName(QStringLiteral("labelTestButton"));
    label->addRow(new SettingRow(QStringLiteral("Testdruck"),
                                 QStringLiteral("Kauft kein Porto. Druckt einen Rahmen, der rundum "
                                                "sichtbar sein sollte – so siehst du, ob Drucker "
                                                "und Format stimmen."),
                                 labelTest_));
    labelResult_ = label->addResultLine();
    labelResult_->setObjectName(QStringLiteral("labelTestResult"));
    column->addWidget(label);

    auto* pack = new SettingsCard(QStringLiteral("Packliste"), QString(), this);
    packPrinter_ = picker(this);
    packPrinter_->setObjectName(QStringLiteral("packPrinterPicker"));
    pack->addRow(new SettingRow(
        QStringLiteral("Drucker für die Packliste"),
        QStringLiteral("Die Packliste kommt auf A4 – also ein normaler Drucker, nicht der "
                       "Etikettendrucker. Ist einer festgelegt, druckt „Liste drucken“ ohne "
                       "Dialog direkt dorthin."),
        packPrinter_));
    packPrinterSilent_ = silentNote(QStringLiteral("packPrinterSilentNote"));
    pack->addRow(packPrinterSilent_);
    pack->addLine();
    duplex_ = picker(this);
    duplex_->setObjectName(QStringLiteral("duplexPicker"));
    pack->addRow(new SettingRow(QStringLiteral("Druckseiten"),
                                QStringLiteral("Gilt nur für Packlisten. Doppelseitig nutzt die "
                                               "lange Kante für Hochformat."),
                                duplex_));
    pack->addLine();
    color_ = picker(this);
    color_->setObjectName(QStringLiteral("colorPicker"));
    pack->addRow(new SettingRow(QStringLiteral("Farbe"),
                                QStringLiteral("Gilt nur für Packlisten und wird an den gewählten "
                                               "Drucker übergeben."),
                                color_));
    pack->addLine();
    packTest_ = testButton();
    packTest_->setObjectName(QStringLiteral("packTestButton"));
    pack->addRow(new SettingRow(QStringLiteral("Testdruck"),
                                QStringLiteral("Druckt eine zweiseitige Beispiel-Packliste mit den "
                                               "Einstellungen oben – so siehst du Drucker, Seiten "
                                               "und Farbe."),
                                packTest_));
    packResult_ = pack->addResultLine();
    packResult_->setObjectName(QStringLiteral("packTestResult"));
    column->addWidget(pack);

    auto* advanced = new SettingsCard(QStringLiteral("Für Fortgeschrittene"), QString(), this);
    // The field gets its stored text here, as it has no fill method; later values reach it through
    // the change handler.
    extra_ = new QLineEdit(settings.text(SettingsKeys::lpExtra), this);
    extra_->setObjectName(QStringLiteral("extraField"));
    extra_->setPlaceholderText(QStringLiteral("leer"));
    BrandFieldStyle::apply(extra_);
    settingsControl(extra_, printerControlWidth);
    advanced->addRow(new SettingRow(QStringLiteral("Zusätzliche Druckoptionen"),
                                    QStringLiteral("Werden an den Druckbefehl lp angehängt, zum "
                                                   "Beispiel -o landscape für Querformat. Im "
                                                   "Normalfall leer lassen."),
                                    extra_));
    column->addWidget(advanced);

    // Stored exactly as typed: the print command splits it at blanks.
    connect(extra_, &QLineEdit::textEdited, this,
            [&settings](const QString& text) { settings.setText(SettingsKeys::lpExtra, text); });
    // Only stores the choice. The paper sizes are asked for in the change handler instead, so that
    // a queue chosen elsewhere loads them as well.
    connect(printer_, &Picker::picked, this, [this](const QString& value) {
        store_.settings().setText(SettingsKeys::printer, value);
    });
    connect(format_, &Picker::picked, this, [this](const QString& value) {
        store_.settings().setText(SettingsKeys::pageSize, value);
    });
    connect(packPrinter_, &Picker::picked, this, [this](const QString& value) {
        store_.settings().setText(SettingsKeys::packPrinter, value);
    });
    connect(duplex_, &Picker::picked, this, [this](const QString& value) {
        // A picker deals in text, so the flag travels as a word, and whatever is not "true" counts
        // as off. fillPackPickers() has to offer the same words as values.
        store_.settings().setFlag(SettingsKeys::packDuplex, value == u"true");
    });
    connect(color_, &Picker::picked, this, [this](const QString& value) {
        store_.settings().setFlag(SettingsKeys::packColor, value == u"true");
    });
    connect(labelTest_, &QAbstractButton::clicked, this, &PrinterPane::printLabelTest);
    connect(packTest_, &QAbstractButton::clicked, this, [this] { printPackListTest(); });
    // The wizard's printer step writes the same keys.
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        // One call refills both printer pickers, whichever of the two keys changed, because they
        // share the list of queues.
        if (key == SettingsKeys::printer || key == SettingsKeys::packPrinter) fillPrinterPickers();
        // Paper sizes belong to the label printer alone, so a new printer for the pack list does
        // not ask for them.
        if (key == SettingsKeys::printer) loadSizes();
        if (key == SettingsKeys::pageSize) fillFormatPicker();
        if (key == SettingsKeys::fitToPage) fit_->sync();
        if (key == SettingsKeys::packDuplex || key == SettingsKeys::packColor) fillPackPickers();
        // setText() would put the cursor at the end, so the field is left alone while the seller
        // is in it; what was typed there is already stored. It cannot loop either, since
        // textEdited is emitted for typing and not for setText().
        if (key == SettingsKeys::lpExtra && !extra_->hasFocus())
            extra_->setText(store_.settings().text(SettingsKeys::lpExtra));
    });

    // The stored choices show at once, before the print service has answered. The lists are still
    // empty here, and the answer to loadPrinters() fills the pickers a second time.
    fillPrinterPickers();
    fillFormatPicker();
    fillPackPickers();
    loadPrinters();
}

// The empty value means something different in each picker: the system's default queue for labels,
// the print dialog for the pack list. A known default is named in brackets, so a queue called
// Office gives "Systemstandard (Office)".
void PrinterPane::fillPrinterPickers() {
    const Settings& settings = store_.settings();
    const QString label = settings.text(SettingsKeys::printer);
    printer_->setEntries(
        printerEntries(printers_, label,
                       systemDefault_.isEmpty()
                           ? QStringLiteral("Systemstandard")
                           : QStringLiteral("Systemstandard (") + systemDefault_ + u')'),
        label);
    const QString pack = settings.text(SettingsKeys::packPrinter);
    packPrinter_->setEntries(
        printerEntries(printers_, pack, QStringLiteral("Jedes Mal im Druckdialog wählen")), pack);
}

// Works with sizes_ empty too; the list then holds the default and, if there is one, the stored
// key. With A4 and A6 on offer and A5 stored it reads default, A4, A6, A5, with A5 selected.
void PrinterPane::fillFormatPicker() {
    const QString stored = store_.settings().text(SettingsKeys::pageSize);
    QList<Picker::Entry> entries{{QString(), QStringLiteral("Standard des Druckers")}};
    bool listed = false;
    for (const PaperSize& size : sizes_) {
        entries.append({size.id, size.label()});
        listed = listed || size.id == stored;
    }
    // A format the printer does not offer stays stored and shows as its raw key.
    if (!stored.isEmpty() && !listed) entries.append({stored, stored});
    format_->setEntries(entries, stored);
}

// The entries are fixed and only the selection follows the settings. Until something is stored, a
// pack list is single-sided and in colour.
void PrinterPane::fillPackPickers() {
    const Settings& settings = store_.settings();
    const auto flagText = [](bool on) {
        return on ? QStringLiteral("true") : QStringLiteral("false");
    };
    duplex_->setEntries({{QStringLiteral("false"), QStringLiteral("Einseitig")},
                         {QStringLiteral("true"), QStringLiteral("Doppelseitig (lange Kante)")}},
                        flagText(settings.flag(SettingsKeys::packDuplex, false)));
    color_->setEntries({{QStringLiteral("true"), QStringLiteral("Farbe")},
                        {QStringLiteral("false"), QStringLiteral("Schwarz-Weiß")}},
                       flagText(settings.flag(SettingsKeys::packColor, true)));
}

// The pane is the context of the connection, so an answer that comes after the pane was closed is
// dropped and does not touch its members.
void PrinterPane::loadPrinters() {
    QCoro::connect(Printing::printerListAsync(this), this,
                   [this](const Printing::PrinterList& found) {
                       printers_ = found.queues;
                       systemDefault_ = found.systemDefault;
                       // A silent service needs a word; an empty list from one that answered
                       // does not.
                       for (QLabel* note : {printerSilent_, packPrinterSilent_})
                           note->setVisible(found.silent);
                       // Both members have to be set before this point: the pickers show them, and
                       // loadSizes() falls back on systemDefault_ when no label printer is stored.
                       // loadSizes() also emits listsLoaded(), so that signal follows the queues
                       // only once the sizes are there.
                       fillPrinterPickers();
                       loadSizes();
                   });
}

void PrinterPane::loadSizes() {
    // Numbers the requests, since answers may overtake each other. If the seller picks queue A
    // (request 1) and then B (request 2) and the sizes of A come in last, 1 no longer equals
    // sizesAsked_ and they are dropped. Only the answer to request 2 fills the picker and emits
    // listsLoaded().
    const int asked = ++sizesAsked_;
    // No stored printer stands for the system's default queue. If that is unknown as well, the
    // name is empty, no query runs and the format picker is left with its default entry and any
    // stored key.
    const QString stored = store_.settings().text(SettingsKeys::printer);
    QCoro::connect(readPaperSizes(stored.isEmpty() ? systemDefault_ : stored), this,
                   [this, asked](const QList<PaperSize>& sizes) {
                       // Only the answer for the printer chosen last counts.
                       if (asked != sizesAsked_) return;
                       sizes_ = sizes;
                       fillFormatPicker();
                       emit listsLoaded();
                   });
}

// The store wants the whole PaperSize, but the setting holds only its id, so it is looked up in
// the sizes loaded last. The size stays unset when the printer's default is chosen or when the
// stored id is not in that list.
void PrinterPane::printLabelTest() {
    const QString stored = store_.settings().text(SettingsKeys::pageSize);
    std::optional<PaperSize> size;
    for (const PaperSize& candidate : sizes_)
        if (!stored.isEmpty() && candidate.id == stored) size = candidate;
    QCoro::connect(store_.testPrint(size), this,
                   [this](const QString& result) { setResult(labelResult_, result); });
}

void PrinterPane::printPackListTest() {
    // Disabled, the button would hand its focus on to the sidebar: the pane holds it meanwhile
    // and gives it back.
    packTestByKeyboard_ = packTest_->hasFocus();
    // Comes after hasFocus() was read and before the button is disabled; in another order the mark
    // would be false or the focus already gone.
    if (packTestByKeyboard_) setFocus(Qt::OtherFocusReason);
    // Disabled until showPackTest(), so a second click cannot start another print, and the focus
    // mark and the result line belong to one test at a time.
    packTest_->setEnabled(false);
    // Clears the line of the previous test, so an old success is not taken for the new one. After
    // a cancelled dialog it simply stays empty.
    setResult(packResult_, QString());
    // The print goes on when the pane is closed meanwhile; only the pane's report needs it.
    QCoro::connect(
        printDemoPackList(Printing::PackListPrintSettings::from(store_.settings())), this,
        [this](const Printing::PackListPrintOutcome& outcome) { showPackTest(outcome); });
}

// Takes back what printPackListTest() prepared. The button is enabled first, because a disabled
// widget cannot take the focus. The exchange resets the mark in any case, and the focus returns
// only if the pane still holds it; a seller who went on to another field meanwhile stays there.
void PrinterPane::showPackTest(const Printing::PackListPrintOutcome& outcome) {
    packTest_->setEnabled(true);
    if (std::exchange(packTestByKeyboard_, false) && hasFocus())
        packTest_->setFocus(Qt::OtherFocusReason);
    // A cancelled print dialog printed nothing, so nothing is reported.
    if (outcome.kind != Printing::PackListPrintOutcome::cancelled)
        setResult(packResult_,
                  outcome.kind == Printing::PackListPrintOutcome::sent ? sent : outcome.message);
    // Comes last and for a cancelled print too, so a listener finds the button and the result line
    // in their final state.
    emit packTestEnded();
}
