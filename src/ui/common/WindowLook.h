#pragma once

class QWidget;

// The window-wide look of a root view: the page background, the body font at 15, ink text and
// honey-ink accents (selection, links). Children take it over unless they set their own.
namespace WindowLook {

void apply(QWidget* root);

} // namespace WindowLook
