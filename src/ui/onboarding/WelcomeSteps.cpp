// The first two steps: the welcome, the request mail for the API key and the wait for it.
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/Lines.h"
#include "ui/common/Panels.h"
#include "ui/common/PlainText.h"
#include "ui/onboarding/KeyMail.h"
#include "ui/onboarding/KeyReminder.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/StepParts.h"
#include "ui/onboarding/WizardPieces.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/Switch.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Onboarding;
using namespace StepParts;

// The member pointer selects which part of the draft c_ the field edits, so one function serves
// login, password and key. The field is created without a parent: the caller must put it into a
// layout or widget, which then owns it.
QLineEdit* OnboardingView::credentialField(QString Credentials::*member, const QString& placeholder,
                                           bool secret) {
    auto* field = new QLineEdit;
    BrandFieldStyle::apply(field);
    field->setPlaceholderText(placeholder);
    // Filled before the handler is connected. A step built again shows what was typed earlier,
    // since c_ outlives the page.
    field->setText(c_.*member);
    if (secret) field->setEchoMode(QLineEdit::Password);
    // textEdited reports only the user's edits, not setText() from code. Code that fills a field,
    // as paste() does, must therefore store the value in c_ and call refresh() itself.
    QObject::connect(field, &QLineEdit::textEdited, this, [this, member](const QString& text) {
        c_.*member = text;
        refresh();
    });
    return field;
}

QWidget* OnboardingView::welcomeStep() {
    QWidget* step = stepColumn(this);
    QVBoxLayout* column = columnOf(step);
    addGreeting(step, 140, QStringLiteral("Hallo! Schön, dass du da bist."),
                QStringLiteral("Stapelmaus holt deine Billbee-Bestellungen an den Packtisch. "
                               "Richten wir das zusammen ein, das dauert ungefähr zehn Minuten."));

    auto* list = new QVBoxLayout;
    list->setSpacing(12);
    list->addWidget(new Numbered(1, QStringLiteral("API-Key bei Billbee anfordern"),
                                 QStringLiteral("Eine fertige Mail, du musst nur auf Senden "
                                                "drücken."),
                                 step));
    list->addWidget(new Numbered(2, QStringLiteral("API-Zugang in Billbee freischalten"),
                                 QStringLiteral("Ein eigenes Passwort nur für Stapelmaus."), step));
    list->addWidget(new Numbered(3, QStringLiteral("Drucker wählen"),
                                 QStringLiteral("Für Versandlabels und, wenn du magst, die "
                                                "Packliste."),
                                 step));
    column->addLayout(list);
    return step;
}

QWidget* OnboardingView::requestKeyStep() {
    QWidget* step = titledStep(
        QStringLiteral("API-Key bei Billbee anfordern"),
        QStringLiteral("Den Key vergibt Billbee persönlich. Die Mail ist fertig vorbereitet, du "
                       "musst nur noch deinen Billbee-Login eintragen. Die Antwort kommt meist "
                       "innerhalb von ein bis zwei Werktagen."),
        this);
    QVBoxLayout* column = columnOf(step);

    // Edits the same login as the later steps, so the seller types it once. It also goes into the
    // mail below.
    QLineEdit* login = credentialField(&Credentials::user, loginExample, false);
    login->setFixedWidth(340);
    column->addWidget(
        new Field(QStringLiteral("Dein Billbee-Login (E-Mail)"), std::nullopt, login, step), 0,
        Qt::AlignLeft);

    // The request mail on a raised card with a hairline border.
    auto* card = new CardFrame(step);
    auto* mail = new QVBoxLayout(card);
    // No margins on the card, so the hairlines run from edge to edge. The mail text brings its own
    // margin of 14 instead.
    mail->setContentsMargins(0, 0, 0, 0);
    mail->setSpacing(0);
    mail->addWidget(
        new MailLine(QStringLiteral("An"), settings().get(SettingsKeys::supportAddress), card));
    mail->addWidget(new HLine(card));
    mail->addWidget(new MailLine(QStringLiteral("Betreff"), KeyMail::subject, card));
    mail->addWidget(new HLine(card));
    // Left empty here because the text depends on the login, which can still change while the page
    // is open. The label is reached through live_.mailBody.
    WrapLabel* body = wrapped(QString(), BrandFont::body(13.5), Brand::ink, card);
    body->setContentsMargins(14, 14, 14, 14);
    // Lets the seller mark and copy parts of the text by hand, besides the copy button.
    PlainText::makeSelectable(body);
    live_.mailBody = body;
    mail->addWidget(body);
    column->addWidget(card);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* open = new BrandButton(QStringLiteral("In Mail öffnen"), InkButtonStyle(14), step);
    QObject::connect(open, &QAbstractButton::clicked, this, [this] { openMail(); });
    buttons->addWidget(open);
    live_.copy = new BrandButton(QStringLiteral("Text kopieren"), GhostButtonStyle(14), step);
    QObject::connect(live_.copy, &QAbstractButton::clicked, this, [this] { copyMail(); });
    buttons->addWidget(live_.copy);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return step;
}

// The link is put together at the click from the current setting and login, so it holds the latest
// edit. If no valid link comes out, nothing is opened.
void OnboardingView::openMail() {
    const QUrl link = KeyMail::url(settings().get(SettingsKeys::supportAddress), c_.user);
    if (link.isValid()) QDesktopServices::openUrl(link);
}

void OnboardingView::copyMail() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Built afresh from the draft and not read from the label. Only the body is copied; address
    // and subject stay in the card for the seller to take over.
    clipboard->setText(KeyMail::body(c_.user));
    // Set before refresh(), which could not take the copy into account otherwise.
    copied_ = true;
    refresh();
}

QWidget* OnboardingView::waitingStep() {
    QWidget* step = titledStep(
        QStringLiteral("Mail ist raus. Jetzt ist Billbee dran."),
        QStringLiteral("Sobald der Key da ist, trägst du ihn im Schritt „Verbinden“ ein. Bis "
                       "dahin kannst du den Rest schon erledigen oder Stapelmaus einfach "
                       "schließen. Beim nächsten Start geht es genau hier weiter."),
        this);
    QVBoxLayout* column = columnOf(step);

    auto* stages = new QVBoxLayout;
    stages->setSpacing(14);
    // The three marks are constants and not worked out from any state: the step stands for the one
    // stretch between the sent request and the entered key.
    stages->addWidget(new Milestone(
        Milestone::Mark::done, QStringLiteral("Mail an Billbee gesendet"), std::nullopt, step));
    stages->addWidget(new Milestone(Milestone::Mark::waiting,
                                    QStringLiteral("Billbee schickt deinen API-Key"),
                                    QStringLiteral("meist innerhalb von 1–2 Werktagen"), step));
    stages->addWidget(new Milestone(Milestone::Mark::open,
                                    QStringLiteral("Key in Stapelmaus eintragen"),
                                    QStringLiteral("ein Feld, dann bist du startklar"), step));
    column->addLayout(stages);

    auto* remindRow = new QHBoxLayout;
    remindRow->setSpacing(8);
    live_.remind = new Switch(step);
    live_.remind->setTint(Brand::honey);
    // Shows the stored choice without acting on it: setChecked() does not emit clicked, the signal
    // connected below. With toggled instead, merely building the page could schedule or remove a
    // reminder.
    live_.remind->setChecked(settings().get(SettingsKeys::onboardingRemind));
    // Only the seller's own flips schedule or remove the reminder; a walk through the
    // preview with demo data leaves the seller's reminder alone.
    QObject::connect(live_.remind, &QAbstractButton::clicked, this, [this](bool on) {
        // The choice is stored in the preview as well; only the reminder itself is skipped there.
        // It is stored first, so KeyReminder::set() is handed settings that already hold the new
        // value.
        settings().set(SettingsKeys::onboardingRemind, on);
        if (!store_.onboardingPreview()) KeyReminder::set(settings(), on);
    });
    remindRow->addWidget(live_.remind, 0, Qt::AlignVCenter);
    auto* remindLabel =
        PlainText::label(QStringLiteral("Erinnere mich um 9 Uhr morgens, falls der Key noch fehlt"),
                         BrandFont::body(14), Brand::ink, step);
    remindRow->addWidget(remindLabel, 0, Qt::AlignVCenter);
    remindRow->addStretch(1);
    column->addLayout(remindRow);
    // A refused draft before quitting is reported here.
    column->addWidget(errorBox());
    return step;
}
