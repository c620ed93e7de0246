#include "ui/common/PackPills.h"

#include "model/Text.h"
#include "ui/common/Flow.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <limits>

namespace {

constexpr qreal keyGap = 6;

// Lays out the lines of `text` wrapped at `width` in `font`: between words, inside a word only
// when it alone is wider than the width. Measuring and drawing both go through here, so the
// pill is drawn with the lines it was measured with.
QSizeF layOut(QTextLayout& layout, qreal width) {
    const QFont font = layout.font();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    qreal widest = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(widest, std::max(height, QFontMetricsF(font).height()));
}

// The height the wrapped lines take and their widest line.
QSizeF wrapped(const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    return layOut(layout, width);
}

} // namespace

const QStringList& AttributePill::mutedWords() {
    static const QStringList words{QStringLiteral("nichts"), QStringLiteral("keine"),
                                   QStringLiteral("kein"),   QStringLiteral("ohne"),
                                   QStringLiteral("nein"),   QStringLiteral("none"),
                                   QStringLiteral("no"),     QStringLiteral("-")};
    return words;
}

AttributePill::Parts AttributePill::parse(const QString& attribute) {
    QStringList pieces;
    qsizetype start = 0;
    while (start < attribute.size() && attribute[start] == u':') {
        ++start;
    }
    const QString rest = attribute.mid(start);
    if (!rest.isEmpty()) {
        const qsizetype colon = rest.indexOf(u':');
        if (colon < 0) {
            pieces << rest;
        } else {
            pieces << rest.left(colon);
            const QString after = rest.mid(colon + 1);
            if (!after.isEmpty()) {
                pieces << after;
            }
        }
    }
    QStringList kept;
    for (const QString& piece : pieces) {
        const QString trimmed = Text::trimmedOfSpacesAndTabs(piece);
        if (!trimmed.isEmpty()) {
            kept << trimmed;
        }
    }
    Parts parts;
    parts.value = kept.isEmpty() ? attribute : kept.last();
    parts.muted = mutedWords().contains(parts.value.toLower());
    if (kept.size() == 2) {
        parts.key = kept.first().toUpper();
    }
    return parts;
}

AttributePill::AttributePill(const QString& attribute, qreal size, QWidget* parent)
    : QWidget(parent)
    , attribute_(attribute)
    , parts_(parse(attribute))
    , size_(size) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AttributePill::setAttribute(const QString& attribute) {
    if (attribute == attribute_) {
        return;
    }
    attribute_ = attribute;
    parts_ = parse(attribute);
    updateGeometry();
    update();
}

void AttributePill::setSize(qreal size) {
    if (size == size_) {
        return;
    }
    size_ = size;
    updateGeometry();
    update();
}

QColor AttributePill::fill() const {
    return parts_.muted ? Brand::ivory : Brand::ink;
}

QFont AttributePill::keyFont() const {
    QFont font = BrandFont::body(0.62 * size_, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

QFont AttributePill::valueFont() const {
    return BrandFont::body(size_, parts_.muted ? QFont::Medium : QFont::Bold);
}

AttributePill::Geometry AttributePill::layoutFor(qreal width) const {
    const qreal padX = 0.7 * size_;
    const qreal padY = 0.25 * size_;
    const QFontMetricsF valueMetrics(valueFont());
    qreal x = padX;
    Geometry g;
    qreal keyAscent = 0;
    QSizeF keySize;
    if (parts_.key) {
        const QFontMetricsF keyMetrics(keyFont());
        keySize = QSizeF(keyMetrics.horizontalAdvance(*parts_.key), keyMetrics.height());
        keyAscent = keyMetrics.ascent();
        x += keySize.width() + keyGap;
    }
    const qreal room = std::isfinite(width) ? width - x - padX : std::numeric_limits<qreal>::max();
    const qreal natural = valueMetrics.horizontalAdvance(parts_.value);
    g.oneLine = natural <= room;
    const QSizeF value = g.oneLine ? QSizeF(natural, valueMetrics.height())
                                   : wrapped(parts_.value, valueFont(), room);
    // Key and value share the baseline of the value's first line.
    const qreal baseline = padY + std::max(valueMetrics.ascent(), keyAscent);
    g.value = QRectF(QPointF(x, baseline - valueMetrics.ascent()), value);
    if (parts_.key) {
        g.key = QRectF(QPointF(padX, baseline - keyAscent), keySize);
    }
    const qreal bottom = std::max(g.value.bottom(), parts_.key ? g.key.bottom() : 0.0);
    g.size = QSizeF(x + value.width() + padX, bottom + padY);
    return g;
}

QSize AttributePill::sizeHint() const {
    const QSizeF size = layoutFor(std::numeric_limits<qreal>::infinity()).size;
    return QSize(static_cast<int>(std::ceil(size.width())),
                 static_cast<int>(std::ceil(size.height())));
}

QSize AttributePill::minimumSizeHint() const {
    // The key and the paddings never wrap; the value may wrap down to a few characters.
    const qreal padX = 0.7 * size_;
    qreal fixed = 2 * padX + QFontMetricsF(valueFont()).averageCharWidth() * 3;
    if (parts_.key) {
        fixed += QFontMetricsF(keyFont()).horizontalAdvance(*parts_.key) + keyGap;
    }
    // The height follows the width given (heightForWidth); as a minimum, the height at the
    // narrowest width would make every list around the pill far too tall.
    const int width = static_cast<int>(std::ceil(std::min<qreal>(fixed, sizeHint().width())));
    return QSize(width, sizeHint().height());
}

int AttributePill::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(layoutFor(width).size.height()));
}

void AttributePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = 0.8 * size_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const Geometry g = layoutFor(width());
    if (parts_.key) {
        painter.setFont(keyFont());
        painter.setPen(parts_.muted ? Brand::inkSoft : Brand::honeyBright);
        painter.drawText(g.key, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, *parts_.key);
    }
    painter.setFont(valueFont());
    painter.setPen(parts_.muted ? Brand::inkSoft : Brand::page);
    if (g.oneLine) {
        // Measured as one line, drawn as one line: the text layout may find a hair less room
        // than the font's advance and break at a hyphen ("Emilia-Sophie") inside a pill one
        // line tall.
        painter.drawText(g.value.adjusted(0, 0, 1, 0),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, parts_.value);
        return;
    }
    QTextLayout lines(parts_.value, valueFont());
    // The width the value was measured in (not its widest line), so the breaks are the same.
    layOut(lines, width() - g.value.left() - 0.7 * size_);
    lines.draw(&painter, g.value.topLeft());
}

PackPills::PackPills(const QStringList& attrs, qreal size, QWidget* parent)
    : QWidget(parent)
    , flow_(new Flow(6, this))
    , size_(size) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttributes(attrs);
}

void PackPills::setAttributes(const QStringList& attrs) {
    for (qsizetype i = 0; i < attrs.size(); ++i) {
        if (i < pills_.size()) {
            pills_[i]->setAttribute(attrs[i]);
        } else {
            auto* pill = new AttributePill(attrs[i], size_, this);
            flow_->addWidget(pill);
            // Counted by the next measure, not only once Qt shows it a turn later.
            pill->show();
            pills_.append(pill);
        }
    }
    while (pills_.size() > attrs.size()) {
        AttributePill* pill = pills_.takeLast();
        flow_->removeWidget(pill);
        pill->hide();
        pill->deleteLater();
    }
    updateGeometry();
}

void PackPills::setSize(qreal size) {
    size_ = size;
    for (AttributePill* pill : pills_) {
        pill->setSize(size);
    }
    flow_->invalidate();
}

QSize PackPills::sizeHint() const {
    return flow_->sizeHint();
}

int PackPills::heightForWidth(int width) const {
    return pills_.isEmpty() ? 0 : flow_->heightForWidth(width);
}
