#pragma once

#include "app/AppDelegate.h"
#include "app/Scenes.h"

#include <QObject>
#include <functional>
#include <memory>

// The two windows, the menu commands and the delegate of a normal start. The window
// contents and the one state object come from the subsystems that provide them; this class
// only places them and ties their life to the application's.
class Settings;

class StapelmausApp : public QObject {
    Q_OBJECT

public:
    struct Parts {
        // The user settings the application's own services read (the update feed's address).
        Settings* settings = nullptr;
        // Creates the one state object; called once, when the windows are first built.
        std::function<void()> buildState;
        // The main window's content and the settings window's; placeholders when empty. A
        // content with a signal settingsRequested() opens the settings window through it.
        // The settings content is made each time the window opens and gets the update check
        // the seller may start from it.
        std::function<QWidget*()> mainContent;
        std::function<QWidget*(std::function<void(QWidget*)> checkForUpdates)> settingsContent;
        // Called every time the main window is shown (the state object's start).
        std::function<void()> mainShown;
        // "Beenden": called in place of ending at once; ends the application (or not) itself.
        // Gets the main window for a question.
        std::function<void(QWidget* window)> quitRequested;
        // The desktop ends the session: what must survive is written at once.
        std::function<void()> sessionEnding;
        // What starts beside the update check when the application runs installed (the
        // crash reporter, the handling of notification clicks).
        std::function<void(AppDelegate&)> installedStart;
    };

    explicit StapelmausApp(Parts parts, QObject* parent = nullptr);
    ~StapelmausApp() override;

    // Builds the windows and shows the main window.
    void launch();
    // Shows the main window again and brings it forward (a second start, a notification click).
    void openMain();
    // The desktop ends the session (the answer to its request to save): the field the seller
    // is in stores first, then what must survive is written.
    void sessionEnds();

    AppDelegate& delegate() { return delegate_; }
    MainWindow* mainWindow() const { return main_.get(); }
    SettingsWindow* settingsWindow() const { return settings_.get(); }
    const AppCommands& commands() const { return commands_; }

private:
    Parts parts_;
    AppDelegate delegate_;
    std::unique_ptr<MainWindow> main_;
    std::unique_ptr<SettingsWindow> settings_;
    AppCommands commands_;
};
