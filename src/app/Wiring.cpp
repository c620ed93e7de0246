// Connects the modes and the windows to the subsystems this build contains. CMake defines
// STAPELMAUS_WITH_<SUBSYSTEM> for each library that exists; a mode whose service stays
// empty reports that it is not part of this build, a window part left empty shows a
// placeholder.
#include "app/Wiring.h"

#ifdef STAPELMAUS_WITH_PRINTING
#include "printing/PackList.h"
#include "printing/Printing.h"
#endif
#ifdef STAPELMAUS_WITH_DEMO
#include "diagnostics/Demo.h"
#endif
#ifdef STAPELMAUS_WITH_DIAGNOSTICS
#include "diagnostics/CrashReporter.h"
#include "diagnostics/CrashWriter.h"
#include "diagnostics/Probes.h"
#include "diagnostics/SelfTest.h"
#endif
#ifdef STAPELMAUS_WITH_UI_MAIN
#include "ui/main/ContentView.h"
#endif
#ifdef STAPELMAUS_WITH_UI_PAGES
#include "ui/pages/HistoryView.h"
#include "ui/pages/PackListView.h"
#endif
#ifdef STAPELMAUS_WITH_UI_SETTINGS
#include "ui/settings/SettingsView.h"
#endif
#ifdef STAPELMAUS_WITH_STORE
#include "store/Notifications.h"
#include "store/Store.h"
#endif

ModeServices builtModeServices() {
    ModeServices services;
#ifdef STAPELMAUS_WITH_PRINTING
    services.stamp = [](const QString& input, const QString& code, const QString& output) {
        Printing::stamped(input, code, output);
    };
    services.prefetchImages = [](QList<JournalEntry> entries) {
        return Printing::prefetchPackListImages(std::move(entries));
    };
    services.renderPackList = [](const QList<JournalEntry>& entries, const QString& output,
                                 const PackListImages& images, bool color) {
        return Printing::packListPDF(entries, output, images, color);
    };
#endif
#ifdef STAPELMAUS_WITH_DIAGNOSTICS
    services.selfTest = [](const std::function<void(const QString&)>& say) {
        return SelfTest::run(say);
    };
    services.probeHistory = [](QStringList arguments) {
        return ProbeHistory::run(std::move(arguments), ProbeSetup::standard());
    };
    services.probeDims = [](QStringList) { return ProbeDims::run(ProbeSetup::standard()); };
#endif
#ifdef STAPELMAUS_WITH_DEMO
    services.demoPackEntries = [](int copies) { return Demo::packEntries(copies); };
#endif
    return services;
}

StapelmausApp::Parts builtSceneParts() {
    StapelmausApp::Parts parts;
#ifdef STAPELMAUS_WITH_STORE
    // The one store exists from the first building of the windows to the end of the run;
    // no command-line mode ever creates it.
    auto store = std::make_shared<std::unique_ptr<Store>>();
    parts.buildState = [store] { *store = std::make_unique<Store>(); };
    parts.mainShown = [store] { (*store)->start(); };
#ifdef STAPELMAUS_WITH_UI_MAIN
    parts.mainContent = [store]() -> QWidget* {
        ContentViewParts pages;
#ifdef STAPELMAUS_WITH_UI_PAGES
        pages.packList = [](Store& s) -> QWidget* { return new PackListView(s); };
        pages.history = [](Store& s) -> QWidget* { return new HistoryView(s); };
#endif
        return new ContentView(**store, std::move(pages));
    };
#endif
#ifdef STAPELMAUS_WITH_UI_SETTINGS
    parts.settingsContent = [store](std::function<void(QWidget*)> checkForUpdates) -> QWidget* {
        return new SettingsView(**store, SettingsServices{std::move(checkForUpdates)});
    };
#endif
#endif
    parts.installedStart = [](AppDelegate& delegate) {
#ifdef STAPELMAUS_WITH_DIAGNOSTICS
        CrashReporter::shared().start();
#endif
#ifdef STAPELMAUS_WITH_STORE
        QObject::connect(&DesktopNotifications::shared(), &DesktopNotifications::clicked, &delegate,
                         &AppDelegate::notificationClicked);
#else
        Q_UNUSED(delegate);
#endif
    };
    return parts;
}

void installCrashReports(const QString& version) {
#ifdef STAPELMAUS_WITH_DIAGNOSTICS
    CrashWriter::install(version);
#else
    Q_UNUSED(version);
#endif
}
