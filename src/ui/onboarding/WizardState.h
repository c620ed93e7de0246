#pragma once

#include "client/Credentials.h"

#include <QString>
#include <optional>

// The first-run wizard's progress as plain values: which step shows, what the rail marks,
// which buttons work and what the last step sums up. The wizard widget reads everything it
// decides from here, so the rules can be checked without a window.
namespace Onboarding {

// The six steps, in the rail's order; the number is the value stored under
// SettingsKeys::onboardingStep.
enum class Step {
    welcome = 0,
    requestKey = 1,
    apiPassword = 2,
    printer = 3,
    connect = 4,
    done = 5
};

inline constexpr Step allSteps[] = {Step::welcome, Step::requestKey, Step::apiPassword,
                                    Step::printer, Step::connect,    Step::done};

// The step of a stored number; nothing outside 0...5.
std::optional<Step> stepFromRaw(qint64 raw);
// The step the wizard shows for a stored number: welcome for 0 and everything outside 1...5.
Step currentStep(qint64 raw);
// "Willkommen", "Key anfordern", …
QString railTitle(Step step);
// The number the rail shows: 1 for the welcome step, 6 for the done step.
int stepNumber(Step step);

// How the rail marks a step.
enum class RailState { open, current, done, waiting };

// What the settings keys hold.
struct Progress {
    qint64 stepRaw = 0;
    bool mailSent = false;
    bool finishing = false;
};

RailState railState(Step step, const Progress& progress);
// Whether the rail's button of a step can be clicked: never for the done step, and for no
// step while the wizard is finishing.
bool railEnabled(Step step, const Progress& progress);

// The views the content area can show; the key-request step has two.
enum class StepView { welcome, requestKey, waiting, apiPassword, printer, connect, done };

// The view of the current step; `showMail` brings the request mail back after it was sent.
StepView viewFor(const Progress& progress, bool showMail);
// The spacing between the pieces of a step view.
int spacing(StepView view);

// The credentials as typed with blanks and line breaks taken off the key and the login; the
// password is taken as typed.
Credentials trimmed(const Credentials& typed);
// Whether "Verbindung testen" can start a test with these typed credentials.
bool canTest(const Credentials& typed, bool busy);

// The label of the system-default printer row: "Systemstandard (<queue>)" or "Systemstandard".
QString systemDefaultName(const QString& systemDefault);

// The three values of the done step's summary.
// "verbunden · <n> offene Bestellungen" once the orders are loaded, "verbunden · Laden
// fehlgeschlagen" when the load failed, else the loading text.
enum class Load { loading, failed, ready };
QString billbeeSummary(Load load, qsizetype openOrders);

// What a refused login says in the wizard: where the fields are that hold the credentials.
// Other messages stay as they are.
QString wizardMessage(const QString& message);
// Whether the message says that the service refused the credentials.
bool credentialsRefused(const QString& message);
QString labelsSummary(const QString& printer);
QString packListSummary(const QString& packPrinter, bool duplex, bool color);

} // namespace Onboarding
