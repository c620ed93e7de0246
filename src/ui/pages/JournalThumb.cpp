/*
 * Draws a square article picture, or a symbol on ivory in its place. The widget keeps only the
 * address; each paint asks the shared loader for the picture, and the loader's finished signal
 * brings the repaint once it has arrived.
 */
#include "ui/pages/JournalThumb.h"

#include "model/Links.h"
#include "store/ImageLoader.h"
#include "ui/common/Thumb.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandIcon.h"

#include <QPainter>

namespace {
constexpr int symbolSize = 18;
}

JournalThumb::JournalThumb(int size, QWidget* parent) : QWidget(parent), size_(size) {
    setFixedSize(size, size);
    // The loader serves other users too, so its signal repaints this widget only for its own
    // address.
    connect(&ImageLoader::shared(), &ImageLoader::finished, this, [this](const QUrl& arrived) {
        if (url_ && *url_ == arrived) update();
    });
}

void JournalThumb::setImage(const std::optional<QString>& image) {
    std::optional<QUrl> url = image ? Links::webLink(*image) : std::nullopt;
    if (url == url_) return;
    url_ = std::move(url);
    update();
}

bool JournalThumb::hasPicture() const {
    if (!url_) return false;
    const std::optional<QImage> image = ImageLoader::shared().image(*url_);
    // A null image counts as no picture, which leaves the symbol showing.
    return image && !image->isNull();
}

void JournalThumb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box(0, 0, size_, size_);
    if (hasPicture()) {
        Thumb::draw(painter, box, url_);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = Thumb::radius(size_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::ivory);
    painter.drawRoundedRect(box, radius, radius);
    const QPixmap symbol =
        BrandIcon::pixmap(QStringLiteral("photo"), Brand::inkSoft, symbolSize, devicePixelRatioF());
    // In a box of 40 the symbol starts at 20 - 9 = 11; the whole pixmap, whatever its pixel
    // density, is fitted into 18 logical pixels.
    painter.drawPixmap(QRectF(box.center() - QPointF(symbolSize / 2.0, symbolSize / 2.0),
                              QSizeF(symbolSize, symbolSize)),
                       symbol, QRectF(symbol.rect()));
    painter.setPen(QPen(Brand::line, 1));
    painter.setBrush(Qt::NoBrush);
    // A 1 px pen straddles its path, so half a pixel inwards keeps the edge inside the widget.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}
