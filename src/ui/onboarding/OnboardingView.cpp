// The wizard's frame: the step rail, the scrolling step column, the button row, and the
// state machine that moves between the steps.
#include "ui/onboarding/OnboardingView.h"

#include "client/Alive.h"
#include "printing/Printing.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "ui/common/KeyboardReach.h"
#include "ui/common/Lines.h"
#include "ui/common/Picker.h"
#include "ui/common/PlainText.h"
#include "ui/common/Spinner.h"
#include "ui/common/StoreFollower.h"
#include "ui/common/WindowLook.h"
#include "ui/onboarding/KeyMail.h"
#include "ui/onboarding/StepParts.h"
#include "ui/onboarding/StepRow.h"
#include "ui/onboarding/WizardPieces.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/SegmentPills.h"
#include "ui/theme/Switch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Onboarding;

namespace {

// The object name of a step's view.
const char* stepName(Onboarding::StepView view) {
    using StepView = Onboarding::StepView;
    // Each enumerator returns from its own case. With no default, a compiler that checks enum
    // switches can point out a step view added without a name.
    switch (view) {
    case StepView::welcome:
        return "welcomeStep";
    case StepView::requestKey:
        return "requestKeyStep";
    case StepView::waiting:
        return "waitingStep";
    case StepView::apiPassword:
        return "apiPasswordStep";
    case StepView::printer:
        return "printerStep";
    case StepView::connect:
        return "connectStep";
    case StepView::done:
        return "doneStep";
    }
    // Reached only by a value that is none of the enumerators above.
    return "step";
}

// Shown when the keyring did not take the draft before quitting.
const QString draftRefused =
    QStringLiteral("Die Eingaben konnten nicht im Schlüsselbund gesichert werden. Stapelmaus "
                   "bleibt offen, damit nichts verloren geht.");

// The keys whose change can change what the wizard shows.
bool watched(const QString& key) {
    // Built on the first call and kept, since each settings change asks. A new setting that
    // viewFor, the rail or refresh() reads has to be added here, or the wizard does not follow its
    // change.
    static const QStringList keys{SettingsKeys::onboardingStep,   SettingsKeys::onboardingMailSent,
                                  SettingsKeys::onboardingRemind, SettingsKeys::onboardingFinishing,
                                  SettingsKeys::printer,          SettingsKeys::packPrinter,
                                  SettingsKeys::packDuplex,       SettingsKeys::packColor};
    return keys.contains(key);
}

} // namespace

// Builds the frame that stays for the wizard's whole life. Steps come and go in two places only:
// contentColumn_ takes the step's view and actionsHolder_ its buttons, both filled by rebuild().
// The first sync() comes last because it needs the rail, both holders and the scroll area.
OnboardingView::OnboardingView(Store& store, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , quit_([] { QCoreApplication::quit(); }) {
    WindowLook::apply(this);

    // What the wizard reads each time it comes on screen.
    c_ = store_.creds();
    // True only when the wizard opens on a stored connect step. The first go() clears it, so it
    // marks a return and not a step reached by clicking through.
    cameBack_ = settings().get(SettingsKeys::onboardingStep) == static_cast<qint64>(Step::connect);

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildRail());
    root->addWidget(new VLine(this));

    auto* side = new QVBoxLayout;
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab goes through the step's controls, never to the area around them, which shows no
    // ring; the area still brings the control with the focus into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget(scroll_);
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(48, 56, 48, 24);
    pageRow->setSpacing(0);
    auto* stack = new QWidget(page);
    // The text column stops growing at 680 pixels. With the page's margins of 48 on either side,
    // that is reached once the page is 776 wide.
    stack->setMaximumWidth(contentMaxWidth);
    contentColumn_ = new QVBoxLayout(stack);
    contentColumn_->setContentsMargins(0, 0, 0, 0);
    contentColumn_->setSpacing(20);
    // This stretch stays the last item and pushes the step to the top. rebuild() inserts each new
    // step at index 0, above it.
    contentColumn_->addStretch(1);
    pageRow->addWidget(stack, 1);
    pageRow->addStretch(0);
    scroll_->setWidget(page);
    side->addWidget(scroll_, 1);
    side->addWidget(new HLine(this));
    actionsHolder_ = new QWidget(this);
    auto* holder = new QHBoxLayout(actionsHolder_);
    holder->setContentsMargins(48, 16, 48, 16);
    holder->setSpacing(0);
    side->addWidget(actionsHolder_);
    root->addLayout(side, 1);

    // The wizard moves by writing settings: a change to a watched key, whoever made it, comes back
    // through here to sync(), which picks the view again. Other keys are ignored.
    QObject::connect(&settings(), &Settings::changed, this, [this](const QString& key) {
        if (watched(key)) sync();
    });
    // Only the done step's summary shows store state.
    new StoreFollower(store_, this, Store::Changes(Store::Change::phase) | Store::Change::orders,
                      [this] { refresh(); });
    // built_ is still false, so this call builds a step whichever view the settings ask for.
    sync();
    KeyboardReach::enable(this);
}

OnboardingView::~OnboardingView() = default;

Settings& OnboardingView::settings() const {
    return store_.settings();
}

// Read from the settings on each call and never cached, so the rail and the view follow the same
// stored values. The order must match the fields of Progress: step, mail sent, finishing.
Progress OnboardingView::progress() const {
    return {settings().get(SettingsKeys::onboardingStep),
            settings().get(SettingsKeys::onboardingMailSent),
            settings().get(SettingsKeys::onboardingFinishing)};
}

RailState OnboardingView::state(Step step) const {
    return railState(step, progress());
}

// The rows are made once and kept in railRows_; refresh() later brings their marks and enabled
// state up to date.
QWidget* OnboardingView::buildRail() {
    auto* rail = new QWidget(this);
    rail->setFixedWidth(railWidth);
    rail->setAutoFillBackground(true);
    QPalette palette = rail->palette();
    // Ivory at half strength over the page.
    const QColor wash = Brand::withOpacity(Brand::ivory, 0.5);
    // The two colours are mixed here into an opaque one instead of painting a translucent fill.
    // With a at 0.5, a channel of 1.0 in the ivory and 0.9 in the page gives 1.0 * 0.5 + 0.9 * 0.5
    // = 0.95.
    const qreal a = wash.alphaF();
    palette.setColor(QPalette::Window,
                     QColor::fromRgbF(Brand::ivory.redF() * a + Brand::page.redF() * (1 - a),
                                      Brand::ivory.greenF() * a + Brand::page.greenF() * (1 - a),
                                      Brand::ivory.blueF() * a + Brand::page.blueF() * (1 - a)));
    rail->setPalette(palette);

    auto* column = new QVBoxLayout(rail);
    column->setContentsMargins(14, 48, 14, 20);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 0, 8, 18);
    header->setSpacing(9);
    // Without a logo the header shows the name alone.
    if (QLabel* mark = StepParts::logo(30, 30, rail)) {
        mark->setFixedSize(30, 30);
        header->addWidget(mark);
    }
    header->addWidget(PlainText::label(QStringLiteral("Stapelmaus"),
                                       BrandFont::display(19, QFont::DemiBold), Brand::ink, rail));
    header->addStretch(1);
    column->addLayout(header);

    for (const Step step : allSteps) {
        auto* row = new StepRow(step, state(step), rail);
        // The step is captured by value, as the loop variable is gone when the click comes. The
        // progress is asked at the click, so a row acts on the state of that moment and not on
        // that of its creation.
        QObject::connect(row, &QAbstractButton::clicked, this, [this, step] {
            if (railEnabled(step, progress())) go(step);
        });
        railRows_.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    return rail;
}

// The one way to a new view. It rebuilds when the view differs from the shown one or when built_
// was cleared to force it; otherwise the widgets, their focus and the scroll position stay and
// only refresh() runs.
void OnboardingView::sync() {
    const StepView view = viewFor(progress(), showMail_);
    if (!built_ || view != view_) {
        view_ = view;
        rebuild();
    }
    refresh();
}

// Replaces the step and its buttons. The order counts: live_ is emptied before the builders fill
// it again, the focus is rescued before the old widgets are hidden, and sync() calls refresh()
// afterwards to put the current state into the new ones.
void OnboardingView::rebuild() {
    built_ = true;
    // These pointers lead into the widgets deleted below. refresh() takes a null pointer as "not
    // in this step", so none may be left over from the old one.
    live_ = Live{};
    // The control that goes with the old step would hand its focus on to the next one, the
    // rail's first step, where a Return or Space would open the welcome again: the wizard
    // holds it until the new step takes it.
    if (QWidget* focus = QApplication::focusWidget();
        focus && ((content_ && content_->isAncestorOf(focus)) ||
                  (actions_ && actions_->isAncestorOf(focus))))
        setFocus(Qt::OtherFocusReason);
    // The old step may be the sender of the click that brought us here.
    for (QWidget* old : {content_, actions_}) {
        if (old) {
            // Deletion waits for the event loop, so the old part is hidden now and does not stand
            // beside the new one until then.
            old->hide();
            old->deleteLater();
        }
    }
    switch (view_) {
    case StepView::welcome:
        content_ = welcomeStep();
        break;
    case StepView::requestKey:
        content_ = requestKeyStep();
        break;
    case StepView::waiting:
        content_ = waitingStep();
        break;
    case StepView::apiPassword:
        content_ = apiPasswordStep();
        break;
    case StepView::printer:
        askForPrinters();
        content_ = printerStep();
        break;
    case StepView::connect:
        content_ = connectStep();
        break;
    case StepView::done:
        content_ = doneStep();
        break;
    }
    content_->setObjectName(QString::fromLatin1(stepName(view_)));
    // The cast is unchecked: each step function must return a widget whose layout is a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(content_->layout())->setSpacing(spacing(view_));
    contentColumn_->insertWidget(0, content_);

    // actions_ has to point to the new widget before buildActions() runs, because the buttons are
    // created as its children.
    actions_ = new QWidget(actionsHolder_);
    actions_->setLayout(buildActions(view_));
    actionsHolder_->layout()->addWidget(actions_);
    scroll_->verticalScrollBar()->setValue(0);
    focusFirstControl();
}

void OnboardingView::focusFirstControl() {
    // A step just built is shown a turn after it was laid in; the focus waits for it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Focus in another window or outside the wizard is left alone. No focus at all, or
            // focus on the wizard or its window, counts as free to take.
            QWidget* focus = QApplication::focusWidget();
            if (focus && focus != this && focus != window() && !isAncestorOf(focus)) return;
            // The step's text and fields read before its button row.
            for (QWidget* part : {content_, actions_}) {
                // Qt's focus chain is a ring through the whole window. The walk starts at the
                // part, passes over widgets outside it and ends when it is back at the start; if
                // nothing fits in the step, the button row is tried. content_ and actions_ are
                // read when this runs, so after two rebuilds in a row it looks at the newer step.
                QWidget* next = part;
                do {
                    next = next->nextInFocusChain();
                    // Tests the Tab bit alone: Qt::StrongFocus (11) & Qt::TabFocus (1) is 1 and
                    // passes, while Qt::ClickFocus (2) & 1 is 0 and is skipped.
                    if (part->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) &&
                        next->isVisible() && next->isEnabled()) {
                        next->setFocus(Qt::TabFocusReason);
                        return;
                    }
                } while (next != part);
            }
        },
        Qt::QueuedConnection);
}

// Returns a layout that belongs to no widget yet; rebuild() sets it on actions_. The buttons stand
// from left to right in the order of the calls, and what comes after the stretch sits at the right
// edge.
QHBoxLayout* OnboardingView::buildActions(StepView view) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Captures by reference, so it may be used only while this function runs. The actions outlive
    // it and therefore capture `this` by value.
    const auto button = [&](auto style, const QString& title, std::function<void()> action) {
        auto* made = new BrandButton(title, std::move(style), actions_);
        QObject::connect(made, &QAbstractButton::clicked, this, std::move(action));
        row->addWidget(made);
        return made;
    };
    const auto later = [this] { laterAndQuit(); };

    switch (view) {
    case StepView::welcome:
        row->addStretch(1);
        button(InkButtonStyle(15), QStringLiteral("Los geht’s"), [this] { go(Step::requestKey); });
        break;
    case StepView::requestKey:
        button(GhostButtonStyle(15), QStringLiteral("Zurück"), [this] { go(Step::welcome); });
        row->addStretch(1);
        button(QuietButtonStyle(14), QStringLiteral("Ich habe schon einen Key"),
               [this] { go(Step::apiPassword); });
        // The step number stays the same here; the mail flag is what changes the progress given to
        // viewFor. It is written first, so that the rebuild in go() already sees it.
        button(InkButtonStyle(15), QStringLiteral("Mail ist raus"), [this] {
            settings().set(SettingsKeys::onboardingMailSent, true);
            go(Step::requestKey);
        });
        break;
    case StepView::waiting:
        button(GhostButtonStyle(15), QStringLiteral("Später weitermachen"), later);
        // showMail_ is not a setting, so no change signal follows and sync() is called by hand.
        // go() clears it again, and a wizard made afresh starts without it.
        button(QuietButtonStyle(14), QStringLiteral("Mail noch mal ansehen"), [this] {
            showMail_ = true;
            sync();
        });
        row->addStretch(1);
        button(InkButtonStyle(15), QStringLiteral("Solange API-Passwort anlegen"),
               [this] { go(Step::apiPassword); });
        break;
    case StepView::apiPassword:
        button(GhostButtonStyle(15), QStringLiteral("Zurück"), [this] { go(Step::requestKey); });
        row->addStretch(1);
        button(InkButtonStyle(15), QStringLiteral("Weiter"), [this] { go(Step::printer); });
        break;
    case StepView::printer:
        button(GhostButtonStyle(15), QStringLiteral("Zurück"), [this] { go(Step::apiPassword); });
        row->addStretch(1);
        button(InkButtonStyle(15), QStringLiteral("Weiter"), [this] { go(Step::connect); });
        break;
    case StepView::connect:
        button(GhostButtonStyle(15), QStringLiteral("Zurück"), [this] { go(Step::printer); });
        row->addStretch(1);
        // Shown and hidden by refresh() according to busy_.
        live_.busy = new Spinner(16, Brand::inkSoft, actions_);
        live_.busy->setObjectName(QStringLiteral("connectSpinner"));
        row->addWidget(live_.busy);
        button(GhostButtonStyle(15), QStringLiteral("Später weitermachen"), later);
        live_.testConnection = button(InkButtonStyle(15), QStringLiteral("Verbindung testen"),
                                      [this] { startConnect(); });
        break;
    case StepView::done:
        row->addStretch(1);
        button(InkButtonStyle(15), QStringLiteral("Packtisch öffnen"), [this] { openTable(); });
        break;
    }
    return row;
}

// Safe to call in any step, because pointers not set by the current one are null. Some are checked
// for a whole group: errorBox stands for errorText, packPrinter for duplex and color, and billbee
// for the other parts of the summary. A step that sets one of these must set its group too.
void OnboardingView::refresh() {
    const Progress now = progress();
    for (StepRow* row : std::as_const(railRows_)) {
        row->setState(railState(row->step(), now));
        row->setEnabled(railEnabled(row->step(), now));
    }
    if (live_.mailBody) PlainText::setText(live_.mailBody, KeyMail::body(c_.user));
    if (live_.copy)
        live_.copy->setText(copied_ ? QStringLiteral("Kopiert") : QStringLiteral("Text kopieren"));
    // The error box has precedence: the hint about the missing key shows only while there is
    // neither a message nor a key.
    if (live_.noKeyCallout)
        live_.noKeyCallout->setVisible(result_.isEmpty() && c_.apiKey.isEmpty());
    if (live_.errorBox) {
        live_.errorBox->setVisible(!result_.isEmpty());
        PlainText::setText(live_.errorText, result_);
    }
    const QString printer = settings().get(SettingsKeys::printer);
    for (const auto& [name, row] : std::as_const(live_.printerRows))
        row->setSelected(name == printer);
    if (live_.testResult) {
        live_.testResult->setVisible(!testResult_.isEmpty());
        PlainText::setText(live_.testResult, testResult_);
    }
    if (live_.packPrinter) {
        const int index = live_.packPrinter->findData(settings().get(SettingsKeys::packPrinter));
        // Set only when it differs, so a refresh without a change leaves the picker alone.
        if (live_.packPrinter->currentIndex() != index) live_.packPrinter->setCurrentIndex(index);
        live_.duplex->sync();
        live_.color->sync();
    }
    if (live_.billbee) {
        const Store::Phase& phase = store_.phase();
        // Any phase other than ready or failed counts as loading.
        const Load load = phase.kind == Store::Phase::ready    ? Load::ready
                          : phase.kind == Store::Phase::failed ? Load::failed
                                                               : Load::loading;
        live_.billbee->setValue(billbeeSummary(load, store_.orders().size()));
        live_.loadFailed->setVisible(load == Load::failed);
        PlainText::setText(live_.loadFailedText, phase.message);
        live_.labels->setValue(labelsSummary(printer));
        live_.packList->setValue(packListSummary(settings().get(SettingsKeys::packPrinter),
                                                 settings().get(SettingsKeys::packDuplex),
                                                 settings().get(SettingsKeys::packColor)));
    }
    // The same condition as in startConnect(), so the button is enabled exactly when a click would
    // start a test.
    if (live_.testConnection) live_.testConnection->setEnabled(canTest(c_, busy_));
    if (live_.busy) live_.busy->setVisible(busy_);
    if (live_.remind) live_.remind->setChecked(settings().get(SettingsKeys::onboardingRemind));
}

void OnboardingView::setStepRaw(qint64 raw) {
    settings().set(SettingsKeys::onboardingStep, raw);
}

// Leaves the current step for good: the draft is handed to the store without waiting for the
// outcome, unlike in laterAndQuit(), and the state that belonged to the old step is reset before
// the new one is built from it.
void OnboardingView::go(Step step) {
    store_.saveDraft(c_);
    cameBack_ = false;
    showMail_ = false;
    askLogin_ = false;
    result_.clear();
    // Rebuilt even when the step stays, so that its heading forgets the return.
    built_ = false;
    setStepRaw(static_cast<qint64>(step));
    // Writing the step normally runs sync() through Settings::changed, which sets built_ again. If
    // it is still false, no such call came, as when the stored step was already this one, and the
    // rebuild is done here. Without the check a changed step would be built a second time.
    if (!built_) sync();
}

void OnboardingView::startConnect() {
    // connectNow() does not check this itself, so a start by the user goes through here; it keeps
    // a second test from running beside the first.
    if (!canTest(c_, busy_)) return;
    connectNow();
}

// The wizard can be destroyed while the test is awaited. After the co_await, members are therefore
// touched only when `alive` holds, and the settings are reached through the guarded store pointer
// and not through settings(), which needs `this`.
QCoro::Task<void> OnboardingView::connectNow() {
    // The settings are written even when the wizard is gone by the end of the test.
    const Alive alive(this);
    QPointer<Store> store(&store_);
    // The button is disabled while the test runs, and Qt would hand its focus on to the next
    // control, the rail's first step, where a Space opens the welcome: the wizard holds it
    // meanwhile, and a failure brings it back.
    const bool byKeyboard = live_.testConnection && live_.testConnection->hasFocus();
    if (byKeyboard) setFocus(Qt::OtherFocusReason);
    try {
        busy_ = true;
        result_.clear();
        refresh();
        // The store gets a trimmed copy; c_ and the fields keep what was typed.
        const auto [passed, message] = co_await store_.saveAndTest(trimmed(c_));
        if (!store) co_return;
        Settings& stored = store->settings();
        if (passed) {
            // First, before anything else can run: the test has started the reload, and only
            // this key keeps the wizard on screen while the orders load.
            stored.set(SettingsKeys::onboardingFinishing, true);
        }
        if (alive) busy_ = false;
        if (!passed) {
            if (alive) {
                result_ = wizardMessage(message);
                // A first refusal forces a rebuild, since the view is still connect and sync()
                // would otherwise keep the step without login fields. On a second refusal in a row
                // askLogin_ is already true, the fields are there, and the refresh below only
                // changes the message.
                if (credentialsRefused(message) && !askLogin_) {
                    // The login fields come back into the step to be checked.
                    askLogin_ = true;
                    built_ = false;
                    sync();
                    if (byKeyboard) focusAfterFailure();
                    co_return;
                }
                refresh();
                if (byKeyboard) focusAfterFailure();
            }
            co_return;
        }
        // The pending key reminder went with the store's connectionPassed.
        stored.set(SettingsKeys::onboardingRemind, false);
        // Written even without a wizard, so that the next one made finds the done step.
        stored.set(SettingsKeys::onboardingStep, static_cast<qint64>(Step::done));
        if (alive) refresh();
    } catch (...) {
        // An exception ends here and is not passed on. busy_ must be cleared, or the spinner would
        // keep turning and startConnect() would still see a running test.
        if (alive) {
            busy_ = false;
            refresh();
        }
    }
}

void OnboardingView::focusAfterFailure() {
    // A step just built is shown a turn after it was laid in; the focus waits for it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // live_ is read when this runs, after a possible rebuild, so it names the new step's
            // widgets and not those about to be deleted.
            QWidget* target = askLogin_ && live_.loginField
                                  ? static_cast<QWidget*>(live_.loginField)
                                  : live_.testConnection;
            if (target && target->isEnabled() && target->isVisible())
                target->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

// Waits for the store's answer before quitting. With `this` as the context, the answer is dropped
// if the wizard is gone by then.
void OnboardingView::laterAndQuit() {
    QCoro::connect(store_.saveDraft(c_), this, [this](bool kept) { draftKept(kept); });
}

void OnboardingView::draftKept(bool kept) {
    if (!kept) {
        result_ = draftRefused;
        refresh();
        return;
    }
    // The stored step is what the next start comes back to, so the settings are synced before the
    // application ends.
    settings().sync();
    // setQuit() may have put in an empty function, and calling one would throw.
    if (quit_) quit_();
}

// Clears the wizard's progress for good. onboardingFinishing goes last: it keeps the wizard on
// screen, so the step and the mail flag are already reset when it falls.
void OnboardingView::openTable() {
    setStepRaw(0);
    settings().set(SettingsKeys::onboardingMailSent, false);
    settings().set(SettingsKeys::onboardingFinishing, false);
}
