/*
 * Paints a square picture with rounded corners, or a symbol when there is no address. Painting
 * itself asks the shared loader for the picture, so a picture not there yet leaves just the fill;
 * when the loader reports that address as finished, the widget repaints and looks again. The
 * static drawing method does all the work, and the widget's paint event only hands it its own edge
 * and address.
 */
#include "ui/common/Thumb.h"

#include "store/ImageLoader.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {

// The package symbol's size on a picture-less thumb.
constexpr int symbolSize = 18;

// The loaded picture as a pixmap, converted once and kept in the process's pixmap cache.
QPixmap picture(const QUrl& url) {
    // The pixmap cache is shared by the whole process, so the prefix keeps these keys apart from
    // other entries.
    const QString key = QStringLiteral("thumb:") + url.toString(QUrl::FullyEncoded);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    const std::optional<QImage> image = ImageLoader::shared().image(url);
    // A missing picture is not cached, so the next paint asks the loader again.
    if (!image || image->isNull()) {
        return {};
    }
    pixmap = QPixmap::fromImage(*image);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

Thumb::Thumb(std::optional<QUrl> url, int size, QWidget* parent)
    : QWidget(parent)
    , url_(std::move(url))
    , size_(size) {
    setFixedSize(size, size);
    connect(&ImageLoader::shared(), &ImageLoader::finished, this, [this](const QUrl& arrived) {
        // The loader serves all thumbs, so the signal can be about another one's address.
        if (url_ && *url_ == arrived) {
            update();
        }
    });
}

void Thumb::setUrl(std::optional<QUrl> url) {
    if (url == url_) {
        return;
    }
    url_ = std::move(url);
    update();
}

void Thumb::setEdge(int size) {
    if (size == size_) {
        return;
    }
    size_ = size;
    setFixedSize(size, size);
    update();
}

void Thumb::draw(QPainter& painter, const QRectF& box, const std::optional<QUrl>& url) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal r = radius(qRound(box.width()));
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(box, Brand::ivory);
    if (url) {
        const QPixmap shown = picture(*url);
        if (!shown.isNull()) {
            // Fill the square and crop what sticks out.
            const QSizeF scaled =
                QSizeF(shown.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            // A 200 by 100 picture in a box of 50 is scaled to 100 by 50 and starts 25 px left of
            // the box; the clip cuts off both sides.
            const QRectF target(box.center() - QPointF(scaled.width() / 2, scaled.height() / 2),
                                scaled);
            painter.drawPixmap(target, shown, QRectF(shown.rect()));
        }
    } else {
        const QColor tint = Brand::withOpacity(Brand::honeyInk, 0.45);
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QPixmap symbol =
            BrandIcon::pixmap(QStringLiteral("shippingbox"), tint, symbolSize, dpr);
        const QRectF at(box.center() - QPointF(symbolSize / 2.0, symbolSize / 2.0),
                        QSizeF(symbolSize, symbolSize));
        painter.drawPixmap(at, symbol, QRectF(symbol.rect()));
    }
    // The border is drawn without the clip, which would otherwise cut into its smoothed corners;
    // the restore at the end brings back the caller's clip state.
    painter.setClipping(false);
    QPen pen(Brand::line);
    pen.setWidthF(1);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inside, the 1 px pen covers just the outermost pixel of the box. The radius
    // shrinks by the same half so that the border runs parallel to the rounded edge.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    painter.restore();
}

void Thumb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, QRectF(0, 0, size_, size_), url_);
}
