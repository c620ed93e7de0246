#pragma once

class QWidget;

// Makes a window usable from the keyboard: every button, switch, segment and picker under
// `root` (also those made later) is reached with Tab, a button works with Space and Return,
// the segments of a segmented choice with the arrow keys, a picker with Space and the arrow
// keys, and the control that has the focus shows a ring in the dark accent (a switch draws its
// own). Brand buttons everywhere already take Tab focus and Return themselves (KeyFocus); this
// adds the switches, segments and pickers of the windows that call it, and takes Return before
// the button does.
namespace KeyboardReach {

void enable(QWidget* root);

} // namespace KeyboardReach
