#include "app/Wiring.h"

#include "app/Scenes.h"
#include "settings/Settings.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Whether the view stands in for one that is not built: the placeholder itself or one inside.
bool showsUpcoming(const QWidget& view) {
    return view.objectName() == ContentView::upcomingViewName ||
           view.findChild<QWidget*>(ContentView::upcomingViewName) != nullptr;
}

struct WiredStore {
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("Stapelmaus.conf"))};
    std::unique_ptr<Store> store;

    WiredStore() {
        StoreSetup setup;
        setup.arguments = QStringList{QStringLiteral("stapelmaus"), QStringLiteral("--demo")};
        setup.settings = &settings;
        setup.dataDir = dir.filePath(QStringLiteral("data"));
        setup.predecessorSettings = dir.filePath(QStringLiteral("Brunsel.conf"));
        store = std::make_unique<Store>(std::move(setup));
    }
};

} // namespace

// Each page of the main window shows what the application wires for it: a page with a maker
// never shows the placeholder of a page to come, a page without one does.
TEST(Wiring, MainWindowPagesShowTheirWiredView) {
    WiredStore w;
    const ContentViewParts parts = builtViews().main;
    ContentView view(*w.store, parts);
    // The demo orders load at once; the pages show from then on.
    w.store->start();
    QCoreApplication::processEvents();
    const std::vector<std::tuple<const char*, Store::Page, std::function<QWidget*(Store&)>>> pages{
        {"packList", Store::Page::packList, parts.packList},
        {"history", Store::Page::history, parts.history},
    };
    for (const auto& [name, page, make] : pages) {
        SCOPED_TRACE(name);
        w.store->setPage(page);
        view.sync();
        ASSERT_EQ(view.screen(), QString::fromLatin1(name));
        const auto placeholders = view.findChildren<QWidget*>(ContentView::upcomingViewName);
        const bool upcomingShown = std::any_of(placeholders.cbegin(), placeholders.cend(),
                                               [&](QWidget* p) { return p->isVisibleTo(&view); });
        EXPECT_EQ(upcomingShown, !make) << "a wired page must not show the placeholder";
    }

    w.settings.setValue(ContentView::onboardingFinishingKey, true);
    view.sync();
    ASSERT_EQ(view.screen(), QStringLiteral("onboarding"));
    EXPECT_EQ(showsUpcoming(*view.onboarding()), !parts.onboarding);
}

// The settings window holds the wired panes, with no placeholder left among them.
TEST(Wiring, SettingsWindowShowsTheWiredPanes) {
    WiredStore w;
    const BuiltViews views = builtViews();
    SettingsWindow window;
    if (views.settings) window.setContent(views.settings(*w.store, {}));
    EXPECT_EQ(showsUpcoming(window), !views.settings);
}
