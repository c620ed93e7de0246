/*
 * Lets the seller type three credentials and hands them to the store in one asynchronous step. A
 * press on the button goes to saveAndTest(), which sets busy_ and starts the coroutine; its result
 * comes back to testEnded(), which clears busy_ and shows the message. The button and the spinner
 * follow from busy_ and the typed texts alone, through sync(), so whatever changes either of them
 * has to call it afterwards. The keyboard focus is parked on the pane during a test and returned
 * at its end.
 */
#include "ui/settings/ConnectionPane.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Notifications.h"
#include "store/Store.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/Panels.h"
#include "ui/common/PlainText.h"
#include "ui/common/Spinner.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr int connectionControlWidth = 250;

// Stores the credentials and tests them; whether they passed, and what to tell the seller.
QCoro::Task<std::pair<bool, QString>> testCredentials(Store* store, Credentials typed) {
    // An exception becomes an ordinary failed result, so testEnded() still runs and the pane does
    // not stay busy. The credentials are taken by value because the coroutine goes on after its
    // caller has returned.
    try {
        co_return co_await store->saveAndTest(std::move(typed));
    } catch (...) {
        co_return std::pair<bool, QString>{
            false, QStringLiteral("Die Verbindung konnte nicht getestet werden.")};
    }
}

// A field for a secret: masked, never offered to copy, kept from input-method prediction.
QLineEdit* secretField(const QString& placeholder, const QString& value) {
    // The stored value is set in the constructor, before anything is connected to the field.
    auto* field = new QLineEdit(value);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    field->setPlaceholderText(placeholder);
    return field;
}

} // namespace

ConnectionPane::ConnectionPane(Store& store, const SettingsServices& services, QWidget* parent)
    : QWidget(parent)
    , store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    const Credentials& stored = store_.creds();
    apiKey_ = secretField(QStringLiteral("API-Key"), stored.apiKey);
    apiKey_->setObjectName(QStringLiteral("apiKeyField"));
    user_ = new QLineEdit(stored.user);
    user_->setObjectName(QStringLiteral("userField"));
    user_->setPlaceholderText(QStringLiteral("du@beispiel.de"));
    user_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    password_ = secretField(QStringLiteral("API-Passwort"), stored.password);
    password_->setObjectName(QStringLiteral("passwordField"));
    for (QLineEdit* field : {apiKey_, user_, password_}) {
        BrandFieldStyle::apply(field);
        settingsControl(field, connectionControlWidth);
        // sync() uses save_ and spinner_, which are created further down. The fields already hold
        // their stored texts here, so filling them cannot trigger it too early; the constructor
        // calls it itself at the end.
        connect(field, &QLineEdit::textChanged, this, &ConnectionPane::sync);
    }

    auto* access = new SettingsCard(
        QStringLiteral("Zugangsdaten"),
        QStringLiteral("Die Zugangsdaten liegen nur im Schlüsselbund dieses Rechners."), this);
    access->addRow(
        new SettingRow(QStringLiteral("API-Key"),
                       QStringLiteral("Den vergibt der Billbee-Support auf Anfrage per Mail an ") +
                           store_.settings().text(SettingsKeys::supportAddress) + u'.',
                       apiKey_));
    access->addLine();
    access->addRow(new SettingRow(QStringLiteral("Benutzername"),
                                  QStringLiteral("Die E-Mail-Adresse deines Billbee-Logins."),
                                  user_));
    access->addLine();
    access->addRow(new SettingRow(
        QStringLiteral("API-Passwort"),
        QStringLiteral("Ein eigenes Passwort für die API, nicht das deines Logins. Du legst es in "
                       "Billbee fest: Zahnrad unten links → Billbee API → Reiter „BB API“, dort "
                       "„Aktivieren“ einschalten."),
        password_));
    column->addWidget(access);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    save_ =
        new BrandButton(QStringLiteral("Sichern & Verbindung testen"), InkButtonStyle(14), this);
    save_->setObjectName(QStringLiteral("saveButton"));
    actions->addWidget(save_);
    spinner_ = new Spinner(16, Brand::inkSoft, this);
    spinner_->setObjectName(QStringLiteral("testSpinner"));
    spinner_->hide();
    actions->addWidget(spinner_);
    actions->addStretch(1);
    column->addLayout(actions);
    connect(save_, &QAbstractButton::clicked, this, [this] { saveAndTest(); });

    outcome_ = new MessageBanner(Brand::alertBg, this);
    outcome_->setObjectName(QStringLiteral("outcome"));
    outcome_->message()->setObjectName(QStringLiteral("outcomeText"));
    // Hidden until a test has something to tell; showOutcome() decides from then on.
    outcome_->hide();
    column->addWidget(outcome_);

    auto* program = new SettingsCard(QStringLiteral("Programm"), QString(), this);
    auto* versionBox = new QWidget;
    auto* versionRow = new QHBoxLayout(versionBox);
    versionRow->setContentsMargins(0, 0, 0, 0);
    versionRow->setSpacing(12);
    const QString version = QCoreApplication::applicationVersion();
    version_ = PlainText::label(version.isEmpty() ? QStringLiteral("–") : version,
                                BrandFont::body(14), Brand::inkSoft, versionBox);
    version_->setObjectName(QStringLiteral("versionLabel"));
    PlainText::makeSelectable(version_);
    versionRow->addWidget(version_);
    // Without an installed program or an update callback there is no button, and update_ stays
    // null.
    if (Installation::runsInstalled() && services.checkForUpdates) {
        update_ = new BrandButton(QStringLiteral("Nach Updates suchen"), GhostButtonStyle(15),
                                  versionBox);
        update_->setObjectName(QStringLiteral("updateButton"));
        // The callback is copied into the lambda, since the services are only a reference passed
        // to the constructor. window() is asked at the click, when the pane sits in its final
        // window.
        connect(update_, &QAbstractButton::clicked, this,
                [this, check = services.checkForUpdates] { check(window()); });
        versionRow->addWidget(update_);
    }
    program->addRow(new SettingRow(QStringLiteral("Version"),
                                   QStringLiteral("Stapelmaus sucht selbst nach Updates."),
                                   versionBox));
    column->addWidget(program);
    sync();
}

Credentials ConnectionPane::typed() const {
    return {apiKey_->text(), user_->text(), password_->text()};
}

void ConnectionPane::sync() {
    // Runs on each edit and on both ends of a test. Emptying a field while a test runs therefore
    // keeps the button disabled after the test, until the credentials are complete again.
    save_->setEnabled(!busy_ && typed().isComplete());
    spinner_->setVisible(busy_);
}

void ConnectionPane::showOutcome(bool ok, const QString& message) {
    outcome_->setFill(ok ? Brand::okBg : Brand::alertBg);
    const QColor ink = ok ? Brand::ok : Brand::alert;
    QLabel* text = outcome_->message();
    // The mark is as high as the ascent of the message font, so it grows with the text beside it.
    const int side = QFontMetrics(text->font()).ascent();
    outcome_->mark()->setPixmap(
        BrandIcon::pixmap(ok ? QStringLiteral("checkmark.circle.fill")
                             : QStringLiteral("exclamationmark.triangle.fill"),
                          ink, side, devicePixelRatioF()));
    PlainText::setColor(text, ink);
    PlainText::setText(text, message);
    // An empty message hides the banner, whatever the value of ok.
    outcome_->setVisible(!message.isEmpty());
}

void ConnectionPane::saveAndTest() {
    // A second call during a test would start another coroutine next to the first, and the earlier
    // result would end the busy state for both.
    if (busy_) return;
    // The button is disabled while the test runs, and Qt would hand its focus on to the next
    // control, the sidebar's first entry: the pane holds it meanwhile and gives it back.
    testByKeyboard_ = save_->hasFocus();
    if (testByKeyboard_) setFocus(Qt::OtherFocusReason);
    // Set before sync(), which reads it to disable the button and show the spinner.
    busy_ = true;
    // Takes away the outcome of the previous test, so it is not mistaken for the result of this
    // one.
    showOutcome(false, QString());
    sync();
    // The credentials as they are at the press; edits made while the test runs count next
    // time. A pane left meanwhile hears nothing; the store finishes the work all the same.
    QCoro::connect(testCredentials(&store_, typed()), this,
                   [this](std::pair<bool, QString> result) { testEnded(result); });
}

// Order matters: busy_ is cleared first so that sync() can enable the button again, and only an
// enabled button can take the focus back.
void ConnectionPane::testEnded(const std::pair<bool, QString>& result) {
    busy_ = false;
    showOutcome(result.first, result.second);
    sync();
    // The exchange comes first in the condition, so the flag is reset even when the focus is not
    // returned. If the seller has moved to a field meanwhile, the pane no longer has the focus and
    // the seller's place is left alone.
    if (std::exchange(testByKeyboard_, false) && hasFocus() && save_->isEnabled())
        save_->setFocus(Qt::OtherFocusReason);
    // Sent last, when the message, the button and the focus are already settled for listeners.
    emit tested();
}
