/*
 * Assembles a normal start from the parts it is given. launch() lets the state be built first,
 * then creates both windows, the menu and the connections between them, and only then shows the
 * main window and tells the delegate that launching is done. Showing comes that late because the
 * first shown() signal must already find its handler here. A part left empty keeps the default,
 * such as the logo placeholder or the plain quit.
 */
#include "app/StapelmausApp.h"

#include <QAction>
#include <QApplication>
#include <QSessionManager>

StapelmausApp::StapelmausApp(Parts parts, QObject* parent)
    : QObject(parent)
    , parts_(std::move(parts)) {
    delegate_.updates().setSettings(parts_.settings);
}

StapelmausApp::~StapelmausApp() = default;

void StapelmausApp::launch() {
    // Closing the main window leaves the application running; "Beenden" ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (parts_.buildState) {
        parts_.buildState();
    }
    main_ = std::make_unique<MainWindow>();
    settings_ = std::make_unique<SettingsWindow>();
    if (parts_.mainContent) {
        QWidget* content = parts_.mainContent();
        main_->setContent(content);
        // The content is known here only as a QWidget, so its signal is looked up by name at run
        // time; a content without it is left unconnected.
        if (content->metaObject()->indexOfSignal("settingsRequested()") >= 0) {
            connect(content, SIGNAL(settingsRequested()), settings_.get(), SLOT(present()));
        }
    }
    if (parts_.settingsContent) {
        settings_->setFactory([this] {
            return parts_.settingsContent(
                [this](QWidget* window) { delegate_.updates().checkNow(window); });
        });
    }
    commands_ = installAppMenu(*main_, *settings_);
    if (parts_.quitRequested) {
        // Removes only the connection whose receiver is qApp, the plain quit. The one to
        // endFieldVisit() has the action itself as receiver and stays, so the field stores its
        // figure before quitRequested runs.
        disconnect(commands_.quit, &QAction::triggered, qApp, nullptr);
        connect(commands_.quit, &QAction::triggered, this,
                [this] { parts_.quitRequested(main_.get()); });
    }
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { sessionEnds(); });
    connect(commands_.checkForUpdates, &QAction::triggered, this,
            [this] { delegate_.updates().checkNow(main_->isVisible() ? main_.get() : nullptr); });
    connect(main_.get(), &MainWindow::shown, this, [this] {
        delegate_.setOpenMain([this] { openMain(); });
        if (parts_.mainShown) {
            parts_.mainShown();
        }
    });
    connect(&delegate_, &AppDelegate::activate, this, [this] {
        if (main_->isVisible()) {
            bringForward(main_.get());
        }
    });
    if (parts_.installedStart) {
        delegate_.setInstalledStart([this] { parts_.installedStart(delegate_); });
    }
    main_->show();
    delegate_.didFinishLaunching();
}

void StapelmausApp::sessionEnds() {
    endFieldVisit();
    if (parts_.sessionEnding) parts_.sessionEnding();
}

void StapelmausApp::openMain() {
    bringForward(main_.get());
}
