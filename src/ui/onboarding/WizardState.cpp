/*
 * Turns the stored progress into what the wizard shows, and results into its German texts. The
 * functions keep no state: the result depends on the arguments alone. A stored number passes
 * through currentStep() before a view or the current rail mark is chosen, so rail and content
 * agree even on a number no step has.
 */
#include "ui/onboarding/WizardState.h"

namespace Onboarding {

// The range is checked on the full qint64 before the cast, so a large stray number cannot turn
// into a valid step. The bound 5 is Step::done; a further step means raising it here and in
// railState().
std::optional<Step> stepFromRaw(qint64 raw) {
    if (raw < 0 || raw > 5) return std::nullopt;
    return static_cast<Step>(raw);
}

Step currentStep(qint64 raw) {
    return stepFromRaw(raw).value_or(Step::welcome);
}

QString railTitle(Step step) {
    switch (step) {
    case Step::welcome:
        return QStringLiteral("Willkommen");
    case Step::requestKey:
        return QStringLiteral("Key anfordern");
    case Step::apiPassword:
        return QStringLiteral("API-Passwort");
    case Step::printer:
        return QStringLiteral("Drucker");
    case Step::connect:
        return QStringLiteral("Verbinden");
    case Step::done:
        return QStringLiteral("Fertig");
    }
    return {};
}

int stepNumber(Step step) {
    return static_cast<int>(step) + 1;
}

// The first rule that fits wins. With step 2 stored and the mail sent, welcome and requestKey are
// done, apiPassword is current, printer is open and connect is waiting. Because waiting is tested
// before done, connect at step 5 with the mail sent counts as done once `finishing` is set.
RailState railState(Step step, const Progress& progress) {
    const auto raw = static_cast<qint64>(step);
    if (step == currentStep(progress.stepRaw)) return RailState::current;
    if (step == Step::connect && progress.mailSent && !progress.finishing)
        return RailState::waiting;
    // Only a stored step the wizard knows marks the steps before it; a stray value marks none.
    if (progress.stepRaw >= 1 && progress.stepRaw <= 5 && raw < progress.stepRaw)
        return RailState::done;
    // Reached when the stored step is not past requestKey, for example back at welcome: the sent
    // mail still marks the request as done.
    if (step == Step::requestKey && progress.mailSent) return RailState::done;
    return RailState::open;
}

bool railEnabled(Step step, const Progress& progress) {
    return step != Step::done && !progress.finishing;
}

StepView viewFor(const Progress& progress, bool showMail) {
    switch (currentStep(progress.stepRaw)) {
    case Step::welcome:
        return StepView::welcome;
    case Step::requestKey:
        // `showMail` matters only here and only after the mail was sent; before that the request
        // view shows anyway.
        return progress.mailSent && !showMail ? StepView::waiting : StepView::requestKey;
    case Step::apiPassword:
        return StepView::apiPassword;
    case Step::printer:
        return StepView::printer;
    case Step::connect:
        return StepView::connect;
    case Step::done:
        return StepView::done;
    }
    return StepView::welcome;
}

int spacing(StepView view) {
    switch (view) {
    case StepView::welcome:
        return 26;
    case StepView::done:
        return 24;
    default:
        return 18;
    }
}

Credentials trimmed(const Credentials& typed) {
    return {typed.apiKey.trimmed(), typed.user.trimmed(), typed.password};
}

// Completeness is judged on the trimmed values, so a key of nothing but blanks is checked as an
// empty one.
bool canTest(const Credentials& typed, bool busy) {
    return !busy && trimmed(typed).isComplete();
}

QString systemDefaultName(const QString& systemDefault) {
    if (systemDefault.isEmpty()) return QStringLiteral("Systemstandard");
    return QStringLiteral("Systemstandard (") + systemDefault + u')';
}

// `openOrders` is read for Load::ready alone; in the other two states its value does not matter.
QString billbeeSummary(Load load, qsizetype openOrders) {
    if (load == Load::failed) return QStringLiteral("verbunden · Laden fehlgeschlagen");
    if (load == Load::loading) return QStringLiteral("verbunden · Bestellungen werden geladen …");
    return QStringLiteral("verbunden · ") + QString::number(openOrders) +
           QStringLiteral(" offene Bestellungen");
}

namespace {

// The advice that ends the client's message for refused credentials (401, 403), written for
// the settings window.
const QString credentialsAdvice =
    QStringLiteral("Bitte API-Key, Benutzername und API-Passwort in den Einstellungen prüfen.");

} // namespace

// The match is exact and at the end of the message. If the client's sentence changes, the constant
// has to follow, or refused credentials are no longer recognised and wizardMessage() passes the
// text on unchanged.
bool credentialsRefused(const QString& message) {
    return message.endsWith(credentialsAdvice);
}

QString wizardMessage(const QString& message) {
    if (!credentialsRefused(message)) return message;
    // The front part of the message stays, and just the closing advice is replaced.
    return message.chopped(credentialsAdvice.size()) +
           QStringLiteral("Bitte API-Key, Billbee-Login und API-Passwort hier im Schritt "
                          "„Verbinden“ prüfen. Das API-Passwort ist das aus dem Schritt "
                          "„API-Passwort“, nicht dein Billbee-Login-Passwort.");
}

QString labelsSummary(const QString& printer) {
    return printer.isEmpty() ? QStringLiteral("Systemstandard") : printer;
}

// No pack printer means the print dialog, and `duplex` and `color` are then ignored. "Büro" with
// duplex and without color gives "Büro · beidseitig · schwarz-weiß".
QString packListSummary(const QString& packPrinter, bool duplex, bool color) {
    if (packPrinter.isEmpty()) return QStringLiteral("Druckdialog");
    return packPrinter + QStringLiteral(" · ") +
           (duplex ? QStringLiteral("beidseitig") : QStringLiteral("einseitig")) +
           QStringLiteral(" · ") +
           (color ? QStringLiteral("farbig") : QStringLiteral("schwarz-weiß"));
}

} // namespace Onboarding
