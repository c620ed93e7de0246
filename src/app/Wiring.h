#pragma once

#include "app/ModeServices.h"
#include "app/StapelmausApp.h"
#include "ui/main/ContentView.h"

#include <functional>

class QWidget;
class Settings;
class Store;

// The views that other libraries build for the two windows. A new page, settings pane or
// wizard plugs in here, with one factory in builtViews(); a view without one shows a
// placeholder naming it.
struct BuiltViews {
    // The main window's pages and the first-run wizard.
    ContentViewParts main;
    // The settings window's content (its panes), made each time the window opens; it gets
    // the update check the seller may start from it.
    std::function<QWidget*(Store&, std::function<void(QWidget*)> checkForUpdates)> settings;
};

BuiltViews builtViews();

// The services of the subsystems the command-line modes use.
ModeServices builtModeServices();

// The window contents and the state object's start, all on the given settings.
StapelmausApp::Parts builtSceneParts(Settings& settings);

// Makes the process write a crash report when it dies of a fatal error; first thing in main.
void installCrashReports(const QString& version);
