/*
 * Builds the whole application object inside the test process and drives it through its commands,
 * windows and notification clicks. Most tests go through one fixture that launches the app and
 * waits for the main window; those that supply their own content or must not launch build the app
 * directly. Whether the program counts as installed and whether closing the last window quits are
 * process-wide, so tests that change them put them back for the next one.
 */
#include "app/LightLook.h"
#include "app/StapelmausApp.h"
#include "store/Notifications.h"
#include "ui/theme/Brand.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The callback given to the app holds this object's address and counts into it, so the counter is
// declared before the app and outlives it.
struct Launched {
    int shown = 0;
    std::unique_ptr<StapelmausApp> app;

    explicit Launched(bool installed) {
        // Set before the app is built, so that construction and launch both see the forced state.
        Installation::forceInstalled(installed);
        StapelmausApp::Parts parts;
        parts.mainShown = [this] { ++shown; };
        app = std::make_unique<StapelmausApp>(parts);
        // No update server is asked in these tests.
        app->delegate().updates().setFeedUrl(QUrl(QStringLiteral("http://127.0.0.1:9/feed.xml")));
        // Results go to an empty function, set before launch so that it is in place for anything
        // launch starts.
        app->delegate().updates().setPresenter([](const Updates::Result&, bool) {});
        app->launch();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
    }
    // The body runs while the app still exists; the app member is destroyed afterwards.
    ~Launched() {
        Installation::forceInstalled(std::nullopt);
        QApplication::setQuitOnLastWindowClosed(true);
    }
};

TEST(Scenes, MainWindowSizesTitleAndMenu) {
    Launched l(false);
    MainWindow* main = l.app->mainWindow();
    EXPECT_EQ(main->objectName(), QStringLiteral("main"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("Stapelmaus"));
    EXPECT_EQ(main->size(), QSize(1240, 780));
    // The width is asked of the window but the height of its central widget, so the menu bar's
    // height does not count towards the 660.
    EXPECT_GE(main->minimumSizeHint().width(), 1080);
    EXPECT_GE(main->centralWidget()->minimumSize().height(), 660);
    EXPECT_EQ(l.shown, 1);

    const AppCommands& commands = l.app->commands();
    EXPECT_EQ(commands.checkForUpdates->text(), QStringLiteral("Nach Updates suchen …"));
    EXPECT_EQ(commands.settings->text(), QStringLiteral("Einstellungen …"));
    EXPECT_EQ(commands.settings->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(commands.quit->text(), QStringLiteral("Beenden"));
    EXPECT_EQ(commands.quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    const QList<QAction*> menus = main->menuBar()->actions();
    // Stops the test here if the count differs, because the first entry is used below.
    ASSERT_EQ(menus.size(), 1);
    QStringList items;
    for (QAction* action : menus[0]->menu()->actions()) {
        if (!action->isSeparator()) {
            items << action->text();
        }
    }
    EXPECT_EQ(items, (QStringList{"Nach Updates suchen …", "Einstellungen …", "Beenden"}));
    // Lets pending events run before the picture is taken; nothing compares the saved image.
    QTest::qWait(1);
    l.app->mainWindow()->grab().save(
        QStringLiteral(STAPELMAUS_SHOTS_DIR "/main-window-placeholder.png"));
}

TEST(Scenes, ClosingKeepsRunningAndReopeningStartsTheStoreAgain) {
    Launched l(false);
    MainWindow* main = l.app->mainWindow();
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    // Created before the close, since a spy records only what is emitted after it exists.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    main->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(quitting.count(), 0);

    // A notification click brings the same window back, which starts the store again.
    ASSERT_TRUE(l.app->delegate().canOpenMain());
    // The count goes from 1 at launch to 2 here, while the pointer stays the same: the hidden
    // window is shown again, not replaced.
    l.app->delegate().notificationClicked();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(l.shown, 2);
    EXPECT_EQ(l.app->mainWindow(), main);
}

TEST(Scenes, SettingsCommandOpensTheSettingsWindow) {
    Launched l(false);
    EXPECT_FALSE(l.app->settingsWindow()->isVisible());
    l.app->commands().settings->trigger();
    EXPECT_TRUE(l.app->settingsWindow()->isVisible());
    EXPECT_EQ(l.app->settingsWindow()->windowTitle(), QStringLiteral("Einstellungen"));
    // From the settings window alone the quit shortcut still reaches its action.
    EXPECT_TRUE(l.app->settingsWindow()->actions().contains(l.app->commands().quit));
    EXPECT_EQ(l.app->commands().quit->shortcutContext(), Qt::ApplicationShortcut);
}

TEST(Scenes, EscapeAndCtrlWCloseTheSettingsWindow) {
    Launched l(false);
    SettingsWindow* window = l.app->settingsWindow();
    // The window is opened anew in each round because the key before has closed it, and it must be
    // active before the key is sent.
    for (const QKeyCombination keys :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
        l.app->commands().settings->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, keys.key(), keys.keyboardModifiers());
        EXPECT_FALSE(window->isVisible()) << QKeySequence(keys).toString().toStdString();
    }
    // Neither key may reach past the settings window and close the main one.
    EXPECT_TRUE(l.app->mainWindow()->isVisible());
}

// Each opening makes new content (the first pane, fresh fields); while the window is open the
// command only brings it forward.
TEST(Scenes, SettingsContentIsMadeAfreshOnEveryOpening) {
    Installation::forceInstalled(false);
    QList<QWidget*> made;
    std::function<void(QWidget*)> check;
    StapelmausApp::Parts parts;
    // Stands in for the real content: it keeps the update function it is handed and records each
    // widget, so the list's length tells how often content was made.
    parts.settingsContent = [&](std::function<void(QWidget*)> checkForUpdates) -> QWidget* {
        check = std::move(checkForUpdates);
        made.append(new QWidget);
        return made.last();
    };
    StapelmausApp app(parts);
    app.launch();
    SettingsWindow* window = app.settingsWindow();
    EXPECT_EQ(window->size(), QSize(840, 700));
    // Launching alone makes no settings content; the first trigger does.
    EXPECT_TRUE(made.isEmpty());
    app.commands().settings->trigger();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made.first()->parentWidget(), window);
    // Becomes null when the widget is destroyed, whereas the plain pointer in the list would
    // dangle. After the second opening only the last entry may be used.
    const QPointer<QWidget> first = made.first();
    EXPECT_TRUE(check);
    // The window is still open, so the count must stay at 1; only closing and triggering again
    // brings it to 2.
    app.commands().settings->trigger();
    EXPECT_EQ(made.size(), 1);
    window->close();
    app.commands().settings->trigger();
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made.last()->parentWidget(), window);
    EXPECT_TRUE(first.isNull()); // the content of the last opening went with it
    Installation::forceInstalled(std::nullopt);
    QApplication::setQuitOnLastWindowClosed(true);
}

// The app receives this as a plain QWidget and cannot know the type, so it can find the signal
// only through Qt's meta-object. The signal's name and empty parameter list are therefore part of
// the contract with the app.
class ContentWithSettingsLink : public QWidget {
    Q_OBJECT

signals:
    void settingsRequested();
};

TEST(Scenes, ContentAsksForTheSettingsWindow) {
    Installation::forceInstalled(false);
    ContentWithSettingsLink* content = nullptr;
    StapelmausApp::Parts parts;
    parts.mainContent = [&content]() -> QWidget* { return content = new ContentWithSettingsLink; };
    StapelmausApp app(parts);
    app.launch();
    // The factory must have run by the time launch returns; the pointer is used right after.
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(app.mainWindow()->centralWidget(), content);
    EXPECT_FALSE(app.settingsWindow()->isVisible());
    emit content->settingsRequested();
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    Installation::forceInstalled(std::nullopt);
    QApplication::setQuitOnLastWindowClosed(true);
}

// The inner scopes destroy the first app and reset the forced state before the second is built, so
// two apps never exist at once.
TEST(Scenes, InstalledServicesStartOnlyWhenInstalled) {
    {
        Launched l(false);
        EXPECT_FALSE(l.app->delegate().installedServicesStarted());
        EXPECT_FALSE(l.app->delegate().updates().started());
    }
    {
        Launched l(true);
        EXPECT_TRUE(l.app->delegate().installedServicesStarted());
        EXPECT_TRUE(l.app->delegate().updates().started());
    }
}

// The app is built but never launched, so there is no window to bring back; the click must then
// emit activate exactly once.
TEST(Scenes, NotificationClickBeforeAnyWindowOnlyActivates) {
    Installation::forceInstalled(false);
    StapelmausApp app({});
    QSignalSpy activated(&app.delegate(), &AppDelegate::activate);
    EXPECT_FALSE(app.delegate().canOpenMain());
    app.delegate().notificationClicked();
    EXPECT_EQ(activated.count(), 1);
    Installation::forceInstalled(std::nullopt);
}

TEST(LightLook, FixedLightPaletteOnFusion) {
    // The palette belongs to the whole application, so a copy is kept and put back at the end for
    // later tests.
    const QPalette before = QApplication::palette();
    applyLightLook(*qApp);
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Brand::page);
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText), Brand::ink);
    // Checked in the inactive group too, so that a window without focus keeps the same light
    // colour.
    EXPECT_EQ(QApplication::palette().color(QPalette::Inactive, QPalette::Base), Brand::surface);
    QApplication::setPalette(before);
}

} // namespace

#include "ScenesTest.moc"
