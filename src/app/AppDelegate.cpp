/*
 * Both handlers emit activate() first and call their stored callback last, if one is set; a start
 * that is not installed ends after the signal.
 */
#include "app/AppDelegate.h"

#include "store/Notifications.h"

AppDelegate::AppDelegate(QObject* parent) : QObject(parent), updates_(this) {
}

void AppDelegate::didFinishLaunching() {
    emit activate();
    if (!Installation::runsInstalled()) {
        return;
    }
    installedServicesStarted_ = true;
    updates_.start();
    if (installedStart_) {
        installedStart_();
    }
}

void AppDelegate::notificationClicked() {
    emit activate();
    if (openMain_) {
        openMain_();
    }
}
