/*
 * Makes labels that show their text literally, and a label that shortens its text to the room it
 * has. The free functions set up and recolour any QLabel, and ElidedLabel uses them for its colour
 * and tooltip. In ElidedLabel one test, isElided, decides everything at paint time: whether QLabel
 * draws the text itself, or a cut text is drawn here and the whole one goes into the tooltip.
 */
#include "ui/common/PlainText.h"

#include <QPainter>
#include <QTextDocument>

namespace PlainText {

QLabel* label(const QString& text, const QFont& font, QColor color, QWidget* parent) {
    auto* label = new QLabel(parent);
    // With the format fixed, a text such as "<b>Rot</b>" shows its tags and is not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setFocusPolicy(Qt::NoFocus);
    setColor(label, color);
    return label;
}

QLabel* wrappingLabel(const QString& text, const QFont& font, QColor color, QWidget* parent) {
    QLabel* wrapping = label(text, font, color, parent);
    wrapping->setWordWrap(true);
    return wrapping;
}

void makeSelectable(QLabel* label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Has to follow the flags, because QLabel chooses a focus policy of its own when they change.
    label->setFocusPolicy(Qt::NoFocus);
}

void setText(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

void setColor(QLabel* label, QColor color) {
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == color && palette.color(QPalette::Text) == color) {
        return;
    }
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QColor color(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

QString toolTip(const QString& text) {
    // Qt guesses whether a tooltip is rich text. A text that looks like markup is escaped here, so
    // that its tags are shown as written; other text passes unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace PlainText

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, QColor color, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
    PlainText::setColor(this, color);
}

QSize ElidedLabel::sizeHint() const {
    // Wide enough for the text as the eliding measures it.
    const QSize base = QLabel::sizeHint();
    const QMargins margins = contentsMargins();
    // With an advance of 120 and margins of 4 on both sides the hint is at least 128. That leaves
    // 120 for the text, which isElided does not count as cut.
    return QSize(std::max(base.width(), fontMetrics().horizontalAdvance(text()) + margins.left() +
                                            margins.right()),
                 base.height());
}

QSize ElidedLabel::minimumSizeHint() const {
    if (keptWhole_) return sizeHint();
    const QFontMetrics metrics(font());
    // A long text may shrink to the width of three ellipses, while a shorter one asks for no more
    // than its own width.
    return QSize(std::min(metrics.horizontalAdvance(text()),
                          metrics.horizontalAdvance(QStringLiteral("…")) * 3),
                 QLabel::minimumSizeHint().height());
}

void ElidedLabel::setKeptWhole(bool whole) {
    if (whole == keptWhole_) return;
    keptWhole_ = whole;
    updateGeometry();
}

bool ElidedLabel::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::setFieldSeparator(const QString& separator) {
    separator_ = separator;
    update();
}

QString ElidedLabel::shownText() const {
    if (!isElided()) return text();
    const int room = contentsRect().width();
    const QFontMetrics metrics = fontMetrics();
    if (separator_.isEmpty()) return metrics.elidedText(text(), Qt::ElideRight, room);
    const QString dots = QStringLiteral("…");
    const QStringList fields = text().split(separator_);
    // Drops whole fields from the end until the rest fits: "A, B, C" with the separator ", " is
    // tried as "A, B, …", then "A, …". If neither fits, or the text has a single field, only the
    // dots remain.
    for (qsizetype kept = fields.size() - 1; kept > 0; --kept) {
        const QString shown = QStringList(fields.mid(0, kept)).join(separator_) + separator_ + dots;
        if (metrics.horizontalAdvance(shown) <= room) return shown;
    }
    return dots;
}

void ElidedLabel::paintEvent(QPaintEvent* event) {
    // The tooltip follows what is drawn: the whole text exactly while it is cut.
    const bool elided = isElided();
    const QString tip = elided ? PlainText::toolTip(text()) : QString();
    // Compared first, so that a repaint without a change sets nothing. A tooltip given from
    // outside is replaced at the next paint.
    if (toolTip() != tip) setToolTip(tip);
    if (!elided) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine,
                     shownText());
}
