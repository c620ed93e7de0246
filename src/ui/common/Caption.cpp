/*
 * Shows its text in capitals. The constructor sets font and colour, then passes its text through
 * setCaption(), which later changes must use too, since QLabel::setText() would keep the case.
 */
#include "ui/common/Caption.h"

#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

Caption::Caption(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    QFont font = BrandFont::body(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    setFont(font);
    PlainText::setColor(this, Brand::honeyInk);
    setCaption(text);
}

void Caption::setCaption(const QString& text) {
    // QString::toUpper is Unicode's full mapping without a locale: "ß" becomes "SS".
    PlainText::setText(this, text.toUpper());
}
