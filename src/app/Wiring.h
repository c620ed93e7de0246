#pragma once

#include "app/ModeServices.h"
#include "app/StapelmausApp.h"

// The services of the subsystems this build contains.
ModeServices builtModeServices();

// The window contents and the state object's start, as far as this build contains them.
StapelmausApp::Parts builtSceneParts();

// Makes the process write a crash report when it dies of a fatal error; first thing in main.
void installCrashReports(const QString& version);
