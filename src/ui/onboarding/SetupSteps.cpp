// The last four steps: the API password, the printers, the connection and the summary.
#include "model/Shipment.h"
#include "printing/Printing.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "ui/common/Lines.h"
#include "ui/common/Panels.h"
#include "ui/common/Picker.h"
#include "ui/common/PlainText.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/StepParts.h"
#include "ui/onboarding/WizardPieces.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/SegmentPills.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QVBoxLayout>

using namespace Onboarding;
using namespace StepParts;

// The failure of the last connection test (or of keeping the draft): a warning sign and the
// message on the alert wash.
QWidget* OnboardingView::errorBox() {
    auto* box = new MessageBanner(Brand::alertBg, this);
    box->setObjectName(QStringLiteral("connectError"));
    box->mark()->setPixmap(BrandIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                             Brand::alert, 15, devicePixelRatioF()));
    box->message()->setObjectName(QStringLiteral("connectErrorText"));
    // Both pointers go into live_ so that code outside this function can reach the box and its
    // text. connectStep() and waitingStep() each build a box of their own, so the pointers refer
    // to the one built last.
    live_.errorBox = box;
    live_.errorText = box->message();
    return box;
}

// The login and password fields here edit the same draft, c_, as the ones connectStep() can show.
// What is typed in one step is therefore already filled in when the other step is built.
QWidget* OnboardingView::apiPasswordStep() {
    QWidget* step = titledStep(
        QStringLiteral("API-Zugang in Billbee freischalten"),
        QStringLiteral("Stapelmaus meldet sich mit einem eigenen API-Passwort bei Billbee an, "
                       "nicht mit deinem normalen Login. Das legst du einmal in Billbee fest."),
        this);
    QVBoxLayout* column = columnOf(step);

    auto* list = new QVBoxLayout;
    list->setSpacing(10);
    list->addWidget(
        new Numbered(1, QStringLiteral("Billbee öffnen und anmelden"), std::nullopt, step));
    list->addWidget(new Numbered(2, QStringLiteral("Unten links aufs Zahnrad klicken"),
                                 QStringLiteral("Das sind die Einstellungen."), step));
    list->addWidget(new Numbered(
        3, QStringLiteral("Unter „Verbindungseinstellungen“ die Kachel „Billbee API“ öffnen"),
        std::nullopt, step));
    list->addWidget(new Numbered(4,
                                 QStringLiteral("Im Reiter „BB API“ den Schalter „Aktivieren“ "
                                                "einschalten, ein API-Passwort vergeben und "
                                                "speichern"),
                                 std::nullopt, step));
    column->addLayout(list);

    auto* browser =
        new BrandButton(QStringLiteral("Billbee im Browser öffnen"), GhostButtonStyle(14), step);
    // The address is asked for at the click, not when the step is built.
    QObject::connect(browser, &QAbstractButton::clicked, this,
                     [] { QDesktopServices::openUrl(BillbeeWeb::baseAddress()); });
    column->addWidget(browser, 0, Qt::AlignLeft);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(16);
    // Equal stretch gives both fields the same width. The top alignment keeps their captions on
    // one line although only the right field has a hint and is therefore taller.
    fields->addWidget(new Field(QStringLiteral("Billbee-Login"), std::nullopt,
                                credentialField(&Credentials::user, loginExample, false), step),
                      1, Qt::AlignTop);
    fields->addWidget(
        new Field(QStringLiteral("API-Passwort"),
                  QStringLiteral("Nicht dein Login-Passwort. Liegt nur im Schlüsselbund dieses "
                                 "Rechners."),
                  credentialField(&Credentials::password, QStringLiteral("API-Passwort"), true),
                  step),
        1, Qt::AlignTop);
    column->addLayout(fields);
    return step;
}

// The page is a snapshot of printers_, systemDefault_ and printerAnswer_ at the moment it is
// built. It may be built while the list is still awaited; printersArrived() then has it built
// again with the queues.
QWidget* OnboardingView::printerStep() {
    QWidget* step = titledStep(QStringLiteral("Drucker wählen"),
                               QStringLiteral("Stapelmaus merkt sich die Wahl, du kannst sie "
                                              "später in den Einstellungen ändern."),
                               this);
    QVBoxLayout* column = columnOf(step);
    // An empty list has three causes: the answer is still awaited, the service stayed silent, or
    // there really is no printer. In all three the test button and the packing list column are
    // switched off, but the callout below appears just for the last.
    const bool none = printers_.isEmpty();
    // Only a service that answered can say that there is no printer.
    if (none && printerAnswer_ == PrinterAnswer::listed) {
        column->addWidget(new Callout(
            QStringLiteral("Kein Drucker gefunden. Schließ ihn an und richte ihn in den "
                           "Systemeinstellungen ein. Du kannst den Schritt auch überspringen und "
                           "das später unter Einstellungen → Drucker nachholen."),
            step));
    }

    auto* columns = new QHBoxLayout;
    columns->setSpacing(28);

    // The two columns share the width evenly whatever they hold: a long queue name is cut in
    // its row, never pushing the other column aside.
    auto* labelsBox = new QWidget(step);
    // With Ignored, Qt leaves the widget's hinted width out of the sum and the equal stretch
    // factors alone divide the row. A row 828 wide, less the gap of 28, gives each column 400.
    labelsBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    KeepsWrappedHeight::attach(labelsBox);
    auto* labels = new QVBoxLayout(labelsBox);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(10);
    labels->addWidget(PlainText::wrappingLabel(
        QStringLiteral("Versandlabels"), BrandFont::body(15, QFont::DemiBold), Brand::ink, step));
    labels->addWidget(PlainText::wrappingLabel(QStringLiteral("Meist ein Etikettendrucker."),
                                               BrandFont::body(13), Brand::inkSoft, step));
    // Read once for the whole build, so every row is compared with the same value.
    const QString chosen = settings().get(SettingsKeys::printer);
    // The outer lambda may capture by reference because it is called only inside this function.
    // The click handler outlives the function, so it captures its own copy of the queue name.
    const auto addRow = [&](const QString& shown, const QString& queue) {
        auto* row = new PrinterRow(
            shown, chosen == queue, [this, queue] { choosePrinter(queue); }, step);
        // Each row is kept together with its queue name, so a row can later be matched against the
        // setting without reading its visible text.
        live_.printerRows.append({queue, row});
        labels->addWidget(row);
    };
    // The empty queue name stands for the system's default printer. With queues A and B and B
    // stored, the rows compare as false, false, true; with nothing stored, this first row is the
    // marked one. It is offered even when the list is empty.
    addRow(systemDefaultName(systemDefault_), QString());
    // std::as_const keeps the loop from detaching, and so copying, the shared list.
    for (const QString& queue : std::as_const(printers_))
        addRow(queue, queue);
    // A silent service gets its own note in place of the callout above, because its empty list
    // says nothing about the printers. The two can't appear together, as each asks for a different
    // printerAnswer_.
    if (printerAnswer_ == PrinterAnswer::silent) {
        auto* silent = PlainText::wrappingLabel(Printing::serviceSilentReason, BrandFont::body(13),
                                                Brand::inkSoft, step);
        silent->setObjectName(QStringLiteral("printersSilentNote"));
        labels->addWidget(silent);
    }
    auto* testRow = new QHBoxLayout;
    testRow->setContentsMargins(0, 4, 0, 0);
    testRow->setSpacing(12);
    auto* test = new BrandButton(QStringLiteral("Testetikett drucken"), GhostButtonStyle(14), step);
    // Fixed for the life of this page. When queues arrive later, the button becomes usable because
    // the page is built anew, not because this one is switched on.
    test->setEnabled(!none);
    QObject::connect(test, &QAbstractButton::clicked, this, [this] { printTestLabel(); });
    // At the leading edge whether its result shows beside it or not.
    testRow->addWidget(test, 0, Qt::AlignLeft);
    // Starts empty because the result arrives after the click. printTestLabel() keeps the text in
    // testResult_ and calls refresh().
    live_.testResult = PlainText::wrappingLabel(QString(), BrandFont::body(13, QFont::Medium),
                                                Brand::honeyInk, step);
    live_.testResult->setObjectName(QStringLiteral("testPrintResult"));
    testRow->addWidget(live_.testResult, 1);
    labels->addLayout(testRow);
    // Takes up the spare height when the other column is taller, so the rows stay together at the
    // top.
    labels->addStretch(1);
    columns->addWidget(labelsBox, 1);

    auto* pack = new QWidget(step);
    pack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    KeepsWrappedHeight::attach(pack);
    auto* packColumn = new QVBoxLayout(pack);
    packColumn->setContentsMargins(0, 0, 0, 0);
    packColumn->setSpacing(10);
    packColumn->addWidget(PlainText::wrappingLabel(QStringLiteral("Packliste (optional)"),
                                                   BrandFont::body(15, QFont::DemiBold), Brand::ink,
                                                   pack));
    packColumn->addWidget(
        PlainText::wrappingLabel(QStringLiteral("Kommt auf A4, also ein normaler Drucker. Ohne "
                                                "feste Wahl fragt Stapelmaus jedes Mal im "
                                                "Druckdialog."),
                                 BrandFont::body(13), Brand::inkSoft, pack));
    // The column's width: a long queue name ends in "…" before the chevron.
    live_.packPrinter = new Picker(pack);
    live_.packPrinter->setObjectName(QStringLiteral("packPrinter"));
    live_.packPrinter->setMinimumContentsLength(8);
    // Each entry pairs the stored value with the text shown. The empty value is the choice to be
    // asked every time, so here it does not mean the system default as it does for the label
    // printer.
    QList<Picker::Entry> entries{{QString(), QStringLiteral("Jedes Mal im Druckdialog wählen")}};
    for (const QString& queue : std::as_const(printers_))
        entries.append({queue, queue});
    live_.packPrinter->setEntries(entries, settings().get(SettingsKeys::packPrinter));
    // The choice is saved as soon as it is picked; leaving the wizard early does not undo it.
    QObject::connect(live_.packPrinter, &Picker::picked, this, [this](const QString& queue) {
        settings().setText(SettingsKeys::packPrinter, queue);
    });
    packColumn->addWidget(live_.packPrinter);
    // The pills get a reader and a writer for the setting instead of a value, so the setting stays
    // the one place where the choice is held.
    auto* duplex = new SegmentPills<bool>(
        {[this] { return settings().get(SettingsKeys::packDuplex); },
         [this](const bool& on) { settings().set(SettingsKeys::packDuplex, on); }},
        {{false, QStringLiteral("Einseitig")}, {true, QStringLiteral("Beidseitig")}}, pack);
    live_.duplex = duplex;
    packColumn->addWidget(duplex, 0, Qt::AlignLeft);
    // Here true comes first, the other way round from the pills above. The order is only for
    // display: what is stored is the bool of the picked segment, not its position.
    auto* color = new SegmentPills<bool>(
        {[this] { return settings().get(SettingsKeys::packColor); },
         [this](const bool& on) { settings().set(SettingsKeys::packColor, on); }},
        {{true, QStringLiteral("Farbig")}, {false, QStringLiteral("Schwarz-Weiß")}}, pack);
    live_.color = color;
    packColumn->addWidget(color, 0, Qt::AlignLeft);
    packColumn->addStretch(1);
    // Qt passes the disabled state on to the children, so the picker and both pairs of pills are
    // covered by this one call. The stored choices are left as they are.
    pack->setEnabled(!none);
    if (none) {
        // Its texts keep their own colours: the column fades as a whole to look disabled.
        auto* fade = new QGraphicsOpacityEffect(pack);
        // The effect covers the widget with everything in it, so no child needs a faded colour of
        // its own. The widget takes ownership of the effect.
        fade->setOpacity(0.45);
        pack->setGraphicsEffect(fade);
    }
    columns->addWidget(pack, 1);
    column->addLayout(columns);

    column->addWidget(new Callout(QStringLiteral("Das Etikettenformat kommt aus deinen "
                                                 "Versandeinstellungen in Billbee. Stapelmaus "
                                                 "druckt das Label so, wie Billbee es liefert."),
                                  step));
    return step;
}

void OnboardingView::askForPrinters() {
    // Once per wizard, when the step first needs them: a seller who never reaches it (or quits
    // before) leaves the print service alone.
    if (printerAnswer_ != PrinterAnswer::unasked) return;
    // Set before the request starts. A second visit while the answer is pending then stops at the
    // check above, and the answer's own state can't be overwritten by this one.
    printerAnswer_ = PrinterAnswer::awaited;
    // Passing this as the context ties the callback to the view: if the wizard is closed before
    // the list arrives, the callback is not run on a deleted object.
    QCoro::connect(Printing::printerListAsync(this), this,
                   [this](const Printing::PrinterList& found) { printersArrived(found); });
}

// Ends the wait that askForPrinters() began, with silent or listed. Neither leads back to unasked,
// so the service is not asked again for this view.
void OnboardingView::printersArrived(const Printing::PrinterList& found) {
    printerAnswer_ = found.silent ? PrinterAnswer::silent : PrinterAnswer::listed;
    printers_ = found.queues;
    systemDefault_ = found.systemDefault;
    // On another step nothing needs redrawing: the values stored above are picked up when
    // printerStep() is next built.
    if (view_ != StepView::printer) return;
    // The rows on screen were made from the old, empty list and can't be updated in place. built_
    // has to be cleared before sync(), or the page would still count as built.
    built_ = false;
    sync();
}

// An empty name selects the system default. The setting is the only record of the choice:
// printerStep() reads the same key to decide which row is marked.
void OnboardingView::choosePrinter(const QString& name) {
    settings().set(SettingsKeys::printer, name);
}

void OnboardingView::printTestLabel() {
    // Prints with the printer chosen a moment ago: the key is written at once.
    QCoro::connect(store_.testPrint(std::nullopt), this, [this](const QString& result) {
        // The answer can arrive after the page was rebuilt or left, so the text goes into a member
        // and not into a label captured at the click. refresh() comes after it so that it sees the
        // new text.
        testResult_ = result;
        refresh();
    });
}

// Starts from a bare column instead of titledStep() because a returning seller gets a small line
// above the heading.
QWidget* OnboardingView::connectStep() {
    QWidget* step = stepColumn(this);
    QVBoxLayout* column = columnOf(step);
    if (cameBack_) {
        QFont eyebrow = BrandFont::body(12, QFont::Bold);
        // Adds 1.2 pixels after each character, about 20 pixels over the 17 characters of this
        // line.
        eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        column->addWidget(
            PlainText::label(QStringLiteral("WILLKOMMEN ZURÜCK"), eyebrow, Brand::honeyInk, step));
    }
    column->addWidget(headline(cameBack_ ? QStringLiteral("Ist der Key von Billbee schon da?")
                                         : QStringLiteral("Mit Billbee verbinden"),
                               step));
    column->addWidget(new Intro(
        QStringLiteral("Kopiere den API-Key aus der Mail von Billbee und füge ihn hier ein."),
        step));

    auto* keyRow = new QWidget(step);
    // The width covers the field, the gap of 8 and the button; the field takes what the button
    // leaves. The login pair below has the same 460 as its upper limit, so the right edges can
    // line up.
    keyRow->setFixedWidth(460);
    auto* keyLayout = new QHBoxLayout(keyRow);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->setSpacing(8);
    // Kept in live_ because paste() has to write into this very field.
    live_.keyField = credentialField(&Credentials::apiKey, QStringLiteral("API-Key"), true);
    keyLayout->addWidget(live_.keyField, 1);
    auto* pasteButton = new BrandButton(QStringLiteral("Einfügen"), GhostButtonStyle(14), keyRow);
    QObject::connect(pasteButton, &QAbstractButton::clicked, this, [this] { paste(); });
    keyLayout->addWidget(pasteButton);
    column->addWidget(
        new Field(QStringLiteral("API-Key aus der Billbee-Mail"), std::nullopt, keyRow, step), 0,
        Qt::AlignLeft);

    // Decided when the step is built: the fields must not vanish under the seller's cursor
    // while the second of them is being typed.
    if (askLogin_ || c_.user.isEmpty() || c_.password.isEmpty()) {
        auto* pair = new QWidget(step);
        pair->setMaximumWidth(460);
        auto* row = new QHBoxLayout(pair);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        live_.loginField = credentialField(&Credentials::user, loginExample, false);
        row->addWidget(
            new Field(QStringLiteral("Billbee-Login"), std::nullopt, live_.loginField, pair), 1,
            Qt::AlignTop);
        // Needs no pointer in live_ to be read later: credentialField() writes each edit straight
        // into c_.
        row->addWidget(
            new Field(QStringLiteral("API-Passwort"), std::nullopt,
                      credentialField(&Credentials::password, QStringLiteral("API-Passwort"), true),
                      pair),
            1, Qt::AlignTop);
        column->addWidget(pair);
    }

    column->addWidget(errorBox());
    auto* noKey = new Callout(QStringLiteral("Noch keine Antwort? Kein Problem. Schließ "
                                             "Stapelmaus einfach, beim nächsten Start landest "
                                             "du wieder hier."),
                              step);
    live_.noKeyCallout = noKey;
    column->addWidget(noKey);
    return step;
}

void OnboardingView::paste() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // A clipboard without text, such as one holding an image, leaves the key typed so far
    // untouched.
    if (!data || !data->hasText()) return;
    // Text copied from a mail often brings blanks or a line break along, and these would become
    // part of the key. " abc123" followed by a line break is stored as "abc123"; text made only of
    // blanks empties the key.
    c_.apiKey = data->text().trimmed();
    // setText() does not emit textEdited, so the field's own handler stays quiet. That is why the
    // draft is set by hand above and refresh() is called below.
    if (live_.keyField) live_.keyField->setText(c_.apiKey);
    refresh();
}

QWidget* OnboardingView::doneStep() {
    QWidget* step = stepColumn(this);
    QVBoxLayout* column = columnOf(step);
    addGreeting(step, 130, QStringLiteral("Alles bereit. Ab an den Packtisch!"),
                QStringLiteral("Alles, was du eben eingerichtet hast, findest du später in den "
                               "Einstellungen."));

    auto* summary = new QWidget(step);
    summary->setMaximumWidth(520);
    auto* lines = new QVBoxLayout(summary);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // The three lines are built with empty values. Their pointers stay in live_ so that the values
    // can be put in and changed without building the step again.
    live_.billbee = new Summary(QStringLiteral("Billbee"), QString(), summary);
    live_.labels = new Summary(QStringLiteral("Versandlabels"), QString(), summary);
    live_.packList = new Summary(QStringLiteral("Packliste"), QString(), summary);
    lines->addWidget(live_.billbee);
    lines->addWidget(new HLine(summary));
    lines->addWidget(live_.labels);
    lines->addWidget(new HLine(summary));
    lines->addWidget(live_.packList);
    column->addWidget(summary);

    // A first load that failed: what went wrong and another try.
    auto* failed = new MessageBanner(Brand::alertBg, step);
    failed->setObjectName(QStringLiteral("loadFailed"));
    failed->setMaximumWidth(520);
    failed->mark()->setPixmap(BrandIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                Brand::alert, 15, devicePixelRatioF()));
    failed->message()->setObjectName(QStringLiteral("loadFailedText"));
    auto* retry = new BrandButton(QStringLiteral("Erneut laden"), GhostButtonStyle(14), failed);
    retry->setObjectName(QStringLiteral("retryLoad"));
    QObject::connect(retry, &QAbstractButton::clicked, this, [this] { store_.reload(); });
    // The cast is unchecked and relies on MessageBanner using a box layout. If the banner ever
    // gets another kind of layout, this line has to change with it. The button is added after the
    // banner's own content.
    static_cast<QBoxLayout*>(failed->layout())->addWidget(retry, 0, Qt::AlignTop);
    // An explicit hide() keeps the banner hidden when the step around it is shown. It has to be
    // shown explicitly, through the pointer stored below.
    failed->hide();
    live_.loadFailed = failed;
    live_.loadFailedText = failed->message();
    column->addWidget(failed);
    return step;
}
