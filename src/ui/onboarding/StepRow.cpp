/*
 * Paints one row of the step rail by hand and works out the size it needs. The state selects the
 * background, the marker and the title's weight; setState() asks for a repaint and, when the
 * caption comes or goes, for a new size. sizeHint() and paintEvent() repeat the same paddings,
 * fonts and gaps, so a change in one must be made in the other.
 */
#include "ui/onboarding/StepRow.h"

#include "ui/onboarding/WizardPieces.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/Hover.h"

#include <QPainter>

namespace {

const QString waitingCaption = QStringLiteral("wartet auf Key");

QFont captionFont() {
    return BrandFont::body(11.5, QFont::DemiBold);
}

} // namespace

StepRow::StepRow(Onboarding::Step step, State state, QWidget* parent)
    : QAbstractButton(parent)
    , step_(step)
    , state_(state)
    , hover_(Hover::attach(this)) {
    setText(Onboarding::railTitle(step));
    // Clicking a row leaves the keyboard focus where it was, and Tab skips the rail.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StepRow::setState(State state) {
    if (state_ == state) return;
    // Only the waiting state has a second line of text, so only entering or leaving it changes the
    // row's height: open to waiting gives true, open to done gives false.
    const bool resized = (state_ == State::waiting) != (state == State::waiting);
    state_ = state;
    if (resized) updateGeometry();
    update();
}

QString StepRow::markText() const {
    return state_ == State::done ? QStringLiteral("✓") : QString::number(stepNumber(step_));
}

bool StepRow::hot() const {
    return hover_->hot();
}

QFont StepRow::titleFont() const {
    return BrandFont::body(14, state_ == State::current ? QFont::DemiBold : QFont::Medium);
}

QSize StepRow::sizeHint() const {
    const QFontMetrics title(titleFont());
    int texts = title.height();
    int width = title.horizontalAdvance(text());
    if (state_ == State::waiting) {
        const QFontMetrics caption(captionFont());
        texts += 1 + caption.height();
        width = std::max(width, caption.horizontalAdvance(waitingCaption));
    }
    // The taller of marker and text block sets the height. A title 17 high gives 7 + 22 + 7 = 36;
    // with a caption 14 high the texts take 17 + 1 + 14 = 32 and the row 46.
    return {8 + marker + 10 + width + 8, 7 + std::max(marker, texts) + 7};
}

bool StepRow::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void StepRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The current row keeps its own background under the pointer, as hovering is looked at only
    // for the others.
    if (state_ == State::current) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::surface);
        painter.drawRoundedRect(rect(), 8, 8);
    } else if (hot()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::ivory);
        painter.drawRoundedRect(rect(), 8, 8);
    }

    MarkerLook look;
    look.mark = markText();
    look.font = BrandFont::body(11, QFont::Bold);
    // Open and waiting rows set a ring, current and done rows a fill; what a case does not set
    // keeps the default of MarkerLook.
    switch (state_) {
    case State::open:
        look.ring = Brand::line;
        look.markColor = Brand::ink;
        break;
    case State::current:
        look.fill = Brand::honey;
        look.markColor = Brand::ink;
        break;
    case State::done:
        look.fill = Brand::ink;
        look.markColor = Brand::ivory;
        break;
    case State::waiting:
        look.ring = Brand::honey;
        look.dashed = true;
        look.markColor = Brand::honeyInk;
        break;
    }
    // Dividing by 2.0 keeps the half pixel when the height left over is odd.
    const QRectF markerBox(8, (height() - marker) / 2.0, marker, marker);
    paintMarker(painter, markerBox, look);

    const QFontMetrics title(titleFont());
    const int x = 8 + marker + 10;
    int texts = title.height();
    // Title and caption are centred as one block: in a row 46 high with 32 of text, the title
    // starts at 7.
    if (state_ == State::waiting) texts += 1 + QFontMetrics(captionFont()).height();
    int y = (height() - texts) / 2;
    painter.setFont(titleFont());
    painter.setPen(state_ == State::open ? Brand::inkSoft : Brand::ink);
    painter.drawText(QRect(x, y, width() - x - 8, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    if (state_ == State::waiting) {
        y += title.height() + 1;
        painter.setFont(captionFont());
        painter.setPen(Brand::honeyInk);
        painter.drawText(QRect(x, y, width() - x - 8, QFontMetrics(captionFont()).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, waitingCaption);
    }
}
