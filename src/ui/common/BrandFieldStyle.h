#pragma once

class QLineEdit;
class QWidget;

// The look of the application's entry fields: body font 14 px, text inset 10 px at the sides
// and 7 px above and below, on a Brand::page rounded rectangle (radius 8) with a 1 px
// Brand::line outline and no platform frame.
namespace BrandFieldStyle {

// Styles one field.
void apply(QLineEdit* field);
// Styles every line edit inside `group`, also those added later.
void applyToGroup(QWidget* group);

} // namespace BrandFieldStyle
