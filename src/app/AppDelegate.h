#pragma once

#include "app/Updates.h"

#include <QObject>
#include <functional>

// The application's life: what happens once launching has finished, and what a click on one
// of the application's notifications does.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);

    Updates& updates() { return updates_; }

    // Reopens the main window; set when the main window is first shown.
    void setOpenMain(std::function<void()> openMain) { openMain_ = std::move(openMain); }
    bool canOpenMain() const { return static_cast<bool>(openMain_); }

    // Brings the application forward; when it runs installed, also starts the scheduled
    // update checks and what `setInstalledStart` added (the crash reporter, notification clicks).
    void didFinishLaunching();
    void setInstalledStart(std::function<void()> start) { installedStart_ = std::move(start); }
    bool installedServicesStarted() const { return installedServicesStarted_; }

public slots:
    // A notification of this application was clicked: bring the application forward and
    // reopen the main window when it has been shown before.
    void notificationClicked();

signals:
    // Asks the windows to come forward (the main window when it is open).
    void activate();

private:
    Updates updates_;
    std::function<void()> openMain_;
    std::function<void()> installedStart_;
    bool installedServicesStarted_ = false;
};
