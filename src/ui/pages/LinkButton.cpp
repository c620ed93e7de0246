/*
 * Draws a link whose text gives way before its arrow does. setLink() stores text and address and
 * asks for a new layout; the size hints and paintEvent() share the same sum of arrowSpacing_,
 * arrowSize and ringRoom, so a change to one has to be made in the others. The hover helper only
 * triggers repaints; underlined() reads its state while painting.
 */
#include "ui/pages/LinkButton.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/Hover.h"
#include "ui/theme/KeyFocus.h"

#include <QDesktopServices>
#include <QPainter>
#include <cmath>

LinkButton::LinkButton(const QFont& font, int arrowSpacing, QWidget* parent)
    : QAbstractButton(parent)
    , hover_(Hover::attach(this))
    , arrowSpacing_(arrowSpacing) {
    setFont(font);
    // Reached by Tab, not taken by a click (the page's keyboard reach draws its ring).
    setFocusPolicy(Qt::TabFocus);
    // The size hint is the widest the link gets; a narrow cell can squeeze it down to
    // minimumSizeHint(), which leaves no room for text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(hover_, &Hover::hotChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A default-constructed QUrl is invalid, so a click before setLink() does nothing.
        if (url_.isValid()) QDesktopServices::openUrl(url_);
    });
}

void LinkButton::setLink(const QString& text, const QUrl& url) {
    if (text == this->text() && url == url_) return;
    url_ = url;
    setText(text);
    updateGeometry();
    update();
}

bool LinkButton::underlined() const {
    return hover_->hot();
}

QSize LinkButton::sizeHint() const {
    // Rounded up: a text given exactly its rounded width may come out shortened.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 1 + arrowSpacing_ + arrowSize +
                2 * ringRoom,
            int(std::ceil(metrics.height())) + 2 * ringRoom};
}

QSize LinkButton::minimumSizeHint() const {
    return {arrowSpacing_ + arrowSize + 2 * ringRoom, QFontMetrics(font()).height() + 2 * ringRoom};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont shownFont = font();
    shownFont.setUnderline(underlined());
    painter.setFont(shownFont);
    painter.setPen(Brand::honeyInk);
    const QFontMetrics metrics(shownFont);
    // The text and its arrow keep clear of the edge, where the focus ring is drawn.
    const QRect inner = rect().adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    // With an inner width of 60 and an arrow spacing of 4, the text gets 60 - 4 - 9 = 47 px; the
    // lower bound of 0 keeps a tiny cell from giving a negative width.
    const int room = std::max(0, inner.width() - arrowSpacing_ - arrowSize);
    const QString shown = metrics.elidedText(text(), Qt::ElideMiddle, room);
    // Measured after shortening, so the arrow sits right behind the text drawn and not at the
    // cell's far edge.
    const int textWidth = metrics.horizontalAdvance(shown);
    painter.drawText(QRect(inner.left(), inner.top(), textWidth, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shown);
    const QPixmap arrow = BrandIcon::pixmap(QStringLiteral("arrow.up.right"), Brand::honeyInk,
                                            arrowSize, devicePixelRatioF());
    painter.drawPixmap(QRectF(inner.left() + textWidth + arrowSpacing_,
                              inner.top() + (inner.height() - arrowSize) / 2.0, arrowSize,
                              arrowSize),
                       arrow, QRectF(arrow.rect()));
}
