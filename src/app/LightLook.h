#pragma once

class QApplication;

// The windows keep their light look whatever the desktop's colour scheme: the Fusion style
// with a fixed palette made of the brand colours.
void applyLightLook(QApplication& app);
