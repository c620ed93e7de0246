#pragma once

#include "app/ModeServices.h"
#include "app/StapelmausApp.h"

// The services of the subsystems this build contains.
ModeServices builtModeServices();

// The window contents and the state object's start, as far as this build contains them.
StapelmausApp::Parts builtSceneParts();
