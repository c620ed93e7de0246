/*
 * Draws a row of exclusive segments whose choice is stored outside the row. A click runs write(),
 * sync() and chosen() in that order, and sync() hands each button its selected flag from
 * selectedIndex(). The buttons are not checkable and form no group, so that flag alone decides
 * which one is highlighted. Each button reads its pointer state from a Hover, which also repaints
 * it.
 */
#include "ui/theme/SegmentPills.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/Hover.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace {
constexpr qreal segmentPaddingX = 12;
constexpr qreal segmentPaddingY = 5;
constexpr qreal segmentRadius = 7;
constexpr int trackPadding = 3;
constexpr qreal trackRadius = 10;
} // namespace

SegmentButton::SegmentButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , hover_(Hover::attach(this)) {
    setText(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(BrandFont::body(13, QFont::Medium));
}

bool SegmentButton::hot() const {
    return hover_->hot();
}

void SegmentButton::setSelected(bool selected) {
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    setFont(BrandFont::body(13, selected ? QFont::DemiBold : QFont::Medium));
    updateGeometry();
    update();
}

QSize SegmentButton::sizeHint() const {
    // Sized for the semibold title so that choosing a segment does not shift its neighbours.
    const QFontMetricsF metrics(BrandFont::body(13, QFont::DemiBold));
    // A semibold title 40.3 wide asks for ceil(40.3 + 24) = 65, selected or not.
    return QSize(
        static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * segmentPaddingX)),
        static_cast<int>(std::ceil(metrics.height() + 2 * segmentPaddingY)));
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool isHot = hot();
    const QColor fill = selected_ ? Brand::surface
                        : isHot   ? Brand::withOpacity(Brand::surface, 0.5)
                                  : QColor(Qt::transparent);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), segmentRadius, segmentRadius);
    }
    painter.setPen(selected_ || isHot ? Brand::ink : Brand::inkSoft);
    painter.setFont(font());
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// sync() is not called here: selectedIndex() is pure virtual until the derived class is built, so
// SegmentPills calls it at the end of its own setup.
SegmentPillsBase::SegmentPillsBase(const QStringList& titles, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(trackPadding, trackPadding, trackPadding, trackPadding);
    row->setSpacing(3);
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new SegmentButton(titles[i], this);
        row->addWidget(segment, 0, Qt::AlignVCenter);
        segments_ << segment;
        // i is captured by value and equals the position of both the title and the option behind
        // it.
        connect(segment, &QAbstractButton::clicked, this, [this, i] {
            write(i);
            // Reading the value back shows what the setter really stored, should it keep another
            // value than the one clicked.
            sync();
            emit chosen(i);
        });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentPillsBase::sync() {
    // With -1 no index matches, so every segment is deselected.
    const int selected = selectedIndex();
    for (int i = 0; i < segments_.size(); ++i) {
        segments_[i]->setSelected(i == selected);
    }
}

void SegmentPillsBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::withOpacity(Brand::ivory, 0.7));
    painter.drawRoundedRect(QRectF(rect()), trackRadius, trackRadius);
}
