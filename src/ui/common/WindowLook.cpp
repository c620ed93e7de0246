/*
 * Gives a root widget its colours and font through the palette, from which its children inherit.
 */
#include "ui/common/WindowLook.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QWidget>

namespace WindowLook {

void apply(QWidget* root) {
    // A child widget does not fill its background with the Window colour unless this is set.
    root->setAutoFillBackground(true);
    // Starting from the widget's own palette keeps the roles not set below.
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, Brand::page);
    palette.setColor(QPalette::Base, Brand::page);
    palette.setColor(QPalette::WindowText, Brand::ink);
    palette.setColor(QPalette::Text, Brand::ink);
    palette.setColor(QPalette::ButtonText, Brand::ink);
    palette.setColor(QPalette::Highlight, Brand::honeyInk);
    palette.setColor(QPalette::HighlightedText, Brand::page);
    palette.setColor(QPalette::Link, Brand::honeyInk);
    root->setPalette(palette);
    root->setFont(BrandFont::body(15));
}

} // namespace WindowLook
