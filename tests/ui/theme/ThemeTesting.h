#pragma once

#include "support/ColourNear.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

// Helpers shared by the theme's widget tests: a page-coloured host window, pointer moves that
// produce real enter and leave events, and pictures of the controls under build*/shots/.
namespace ThemeTesting {

// A shown top-level window with the page background in which controls are placed.
class Host : public QWidget {
public:
    Host();
};

// Moves the pointer onto (or off) a shown widget the way the window system does.
void pointerOver(QWidget* widget, QPoint pos = QPoint(-1, -1));
void pointerAway(QWidget* host);

// The widget as drawn over its host's page background.
QImage picture(QWidget* widget);

// Saves a picture as <build>/shots/<name>.png and returns its path.
QString saveShot(const QImage& image, const QString& name);

// Expects two colours to agree within a small rounding allowance.
using TestColours::near;

// The colour an opaque page shows after painting `over` on it.
QColor composed(QColor over, QColor under);

} // namespace ThemeTesting
