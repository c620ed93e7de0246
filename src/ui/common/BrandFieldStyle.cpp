#include "ui/common/BrandFieldStyle.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QLineEdit>

namespace BrandFieldStyle {
namespace {

// The 1 px outline lies inside the 10 × 7 inset, so the padding is one less.
QString sheet() {
    const QFont font = BrandFont::body(14);
    // The field with the cursor shows the focus mark: a 2 px ring in the dark accent, the
    // padding one less so the text stays put.
    return QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                          " border-radius: 8px; padding: 6px 9px; font-family: \"%4\";"
                          " font-size: %5px; selection-background-color: %6; }"
                          " QLineEdit:focus { border: 2px solid %7; padding: 5px 8px; }")
        .arg(Brand::page.name(), Brand::ink.name(), Brand::line.name(), font.family())
        .arg(font.pixelSize())
        .arg(Brand::honeyTint.name(), Brand::honeyInk.name());
}

} // namespace

void apply(QLineEdit* field) {
    field->setFrame(false);
    field->setFont(BrandFont::body(14));
    field->setStyleSheet(sheet());
}

void applyToGroup(QWidget* group) {
    group->setStyleSheet(group->styleSheet() + sheet());
}

} // namespace BrandFieldStyle
