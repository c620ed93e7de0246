/*
 * Gives the application one style and one palette, so its colours do not follow the desktop. The
 * style is set first, then the palette is filled group by group: active and inactive windows share
 * their colours, while disabled controls are flattened and faded. Roles not set here keep the
 * application's defaults.
 */
#include "app/LightLook.h"

#include "ui/theme/Brand.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

void applyLightLook(QApplication& app) {
    // create() gives null for a style it does not know; the current style then stays and only the
    // palette changes. setStyle() takes ownership of the object.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QPalette palette;
    // Both groups get the same values, so a window does not change its colours when it loses the
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, Brand::page);
        palette.setColor(group, QPalette::WindowText, Brand::ink);
        palette.setColor(group, QPalette::Base, Brand::surface);
        palette.setColor(group, QPalette::AlternateBase, Brand::page);
        palette.setColor(group, QPalette::Text, Brand::ink);
        palette.setColor(group, QPalette::PlaceholderText, Brand::inkSoft);
        palette.setColor(group, QPalette::Button, Brand::surface);
        palette.setColor(group, QPalette::ButtonText, Brand::ink);
        palette.setColor(group, QPalette::BrightText, Brand::page);
        palette.setColor(group, QPalette::ToolTipBase, Brand::surface);
        palette.setColor(group, QPalette::ToolTipText, Brand::ink);
        palette.setColor(group, QPalette::Highlight, Brand::honeyTint);
        palette.setColor(group, QPalette::HighlightedText, Brand::ink);
        palette.setColor(group, QPalette::Link, Brand::honeyInk);
        palette.setColor(group, QPalette::Light, Brand::surface);
        palette.setColor(group, QPalette::Midlight, Brand::page);
        palette.setColor(group, QPalette::Mid, Brand::line);
        palette.setColor(group, QPalette::Dark, Brand::line);
        palette.setColor(group, QPalette::Shadow, Brand::inkSoft);
    }
    // Disabled fields and buttons take the page colour instead of the surface colour, so they sink
    // into the window.
    palette.setColor(QPalette::Disabled, QPalette::Window, Brand::page);
    palette.setColor(QPalette::Disabled, QPalette::Base, Brand::page);
    palette.setColor(QPalette::Disabled, QPalette::Button, Brand::page);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, Brand::withOpacity(Brand::ink, 0.35));
    }
    QApplication::setPalette(palette);
    Q_UNUSED(app);
}
