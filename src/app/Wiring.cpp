// Connects the command-line modes and the windows to the libraries that serve them.
#include "app/Wiring.h"

#include "app/QuitQuestion.h"
#include "app/SingleInstance.h"
#include "client/AppError.h"
#include "demo/Demo.h"
#include "diagnostics/CrashReporter.h"
#include "diagnostics/CrashWriter.h"
#include "diagnostics/Probes.h"
#include "diagnostics/SelfTest.h"
#include "printing/PackList.h"
#include "printing/Printing.h"
#include "settings/Settings.h"
#include "store/Notifications.h"
#include "store/Store.h"
#include "ui/onboarding/KeyReminder.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/pages/HistoryView.h"
#include "ui/pages/PackListView.h"
#include "ui/settings/SettingsView.h"

BuiltViews builtViews() {
    BuiltViews views;
    views.main.packList = [](Store& store) -> QWidget* { return new PackListView(store); };
    views.main.history = [](Store& store) -> QWidget* { return new HistoryView(store); };
    views.main.onboarding = [](Store& store) -> QWidget* { return new OnboardingView(store); };
    views.settings = [](Store& store, std::function<void(QWidget*)> checkForUpdates) -> QWidget* {
        return new SettingsView(store, SettingsServices{std::move(checkForUpdates)});
    };
    return views;
}

ModeServices builtModeServices() {
    ModeServices services;
    services.stamp = [](const QString& input, const QString& code, const QString& output) {
        Printing::stamped(input, code, output);
    };
    services.prefetchImages = [](QList<JournalEntry> entries) {
        return Printing::prefetchPackListImages(std::move(entries));
    };
    services.renderPackList = [](const QList<JournalEntry>& entries, const QString& output,
                                 const PackListImages& images, bool color) {
        QString why;
        if (Printing::packListPDF(entries, output, images, color, &why)) return true;
        if (!why.isEmpty()) throw AppError{why};
        return false;
    };
    services.selfTest = [](const std::function<void(const QString&)>& say) {
        return SelfTest::run(say);
    };
    services.probeHistory = [](QStringList arguments) {
        ProbeSetup setup = ProbeSetup::standard();
        // The same lock as the application's, held until the process ends.
        setup.holdDataFolder = [] {
            static const std::unique_ptr<SingleInstance> instance = SingleInstance::forThisUser();
            return instance->hold();
        };
        return ProbeHistory::run(std::move(arguments), std::move(setup));
    };
    services.probeDims = [](QStringList) { return ProbeDims::run(ProbeSetup::standard()); };
    services.demoPackEntries = [](int copies) { return Demo::packEntries(copies); };
    return services;
}

StapelmausApp::Parts builtSceneParts(Settings& settings) {
    StapelmausApp::Parts parts;
    parts.settings = &settings;
    // The one store exists from the first building of the windows to the end of the run;
    // no command-line mode ever creates it.
    auto store = std::make_shared<std::unique_ptr<Store>>();
    const BuiltViews views = builtViews();
    parts.buildState = [store, &settings] {
        StoreSetup setup;
        setup.settings = &settings;
        *store = std::make_unique<Store>(std::move(setup));
        // The key reminder is the application's, not the wizard's: it is shown at 9 o'clock
        // whether the wizard is on screen or not.
        new KeyReminderDelivery(**store, DesktopNotifications::shared(), {}, store->get());
    };
    parts.mainShown = [store] { (*store)->start(); };
    // Records a failed write left behind are written once more, and what is under way is
    // waited for without holding the window; the seller decides whether to quit without them.
    // A label being bought asks first; quitting anyway waits for its answer.
    parts.quitRequested = [store](QWidget* window) {
        if (!*store) {
            QCoreApplication::quit();
            return;
        }
        if ((*store)->buyingLabel())
            askQuitWhileBuying(window, [store, window] {
                if (*store) quitAfterSaving(**store, window);
            });
        else
            quitAfterSaving(**store, window);
    };
    parts.sessionEnding = [store] {
        if (*store) (*store)->saveAtSessionEnd();
    };
    parts.mainContent = [store, main = views.main]() -> QWidget* {
        return new ContentView(**store, main);
    };
    if (views.settings) {
        parts.settingsContent =
            [store, settings = views.settings](std::function<void(QWidget*)> checkForUpdates) {
                return settings(**store, std::move(checkForUpdates));
            };
    }
    parts.installedStart = [&settings](AppDelegate& delegate) {
        CrashReporter::shared().start(settings);
        QObject::connect(&DesktopNotifications::shared(), &DesktopNotifications::clicked, &delegate,
                         &AppDelegate::notificationClicked);
    };
    return parts;
}

void installCrashReports(const QString& version) {
    CrashWriter::install(version);
}
