/*
 * Turns a symbol name into a tinted pixmap. pixmap() answers from its cache or calls render(),
 * which maps the name through phosphorName(), locates the SVG, draws it and recolours the drawing.
 * A failed render gives a null pixmap that is cached like any other, so a missing icon is not
 * looked for again in this process.
 */
#include "ui/theme/BrandIcon.h"

#include "assets/BrandAssets.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace BrandIcon {
namespace {

// Holds just the names that differ between the two sets. A filled symbol needs a row here whose
// target ends in "-fill", since render() picks the folder by that ending.
const QHash<QString, QString>& symbolTable() {
    static const QHash<QString, QString> table{
        {QStringLiteral("arrow.clockwise"), QStringLiteral("arrow-clockwise")},
        {QStringLiteral("arrow.up.circle"), QStringLiteral("arrow-circle-up")},
        {QStringLiteral("arrow.up.forward.square"), QStringLiteral("arrow-square-out")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("arrow-u-up-left")},
        {QStringLiteral("checklist"), QStringLiteral("list-checks")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check-circle-fill")},
        {QStringLiteral("checkmark.square.fill"), QStringLiteral("check-square-fill")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("clock-counter-clockwise")},
        {QStringLiteral("ellipsis"), QStringLiteral("dots-three")},
        {QStringLiteral("envelope"), QStringLiteral("envelope-simple")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning-fill")},
        {QStringLiteral("gearshape"), QStringLiteral("gear-six")},
        {QStringLiteral("largecircle.fill.circle"), QStringLiteral("radio-button-fill")},
        {QStringLiteral("lock.open"), QStringLiteral("lock-open")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("magnifying-glass")},
        {QStringLiteral("number"), QStringLiteral("hash")},
        {QStringLiteral("person.2.fill"), QStringLiteral("users-fill")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("shippingbox"), QStringLiteral("package")},
        {QStringLiteral("text.bubble"), QStringLiteral("chat-text")},
        {QStringLiteral("xmark"), QStringLiteral("x")},
        {QStringLiteral("xmark.circle"), QStringLiteral("x-circle")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("x-circle-fill")},
    };
    return table;
}

QPixmap render(const QString& symbol, const QColor& tint, int pixelSize, qreal devicePixelRatio) {
    const QString name = phosphorName(symbol);
    // "checkmark.circle.fill" leads to icons/fill/check-circle-fill.svg, "xmark" to
    // icons/regular/x.svg.
    const QString folder =
        name.endsWith(QStringLiteral("-fill")) ? QStringLiteral("fill") : QStringLiteral("regular");
    const auto path = BrandAssets::locate(QStringLiteral("icons/%1/%2.svg").arg(folder, name),
                                          BrandAssets::resourceFolders());
    if (!path) {
        return {};
    }
    QSvgRenderer renderer(*path);
    if (!renderer.isValid()) {
        return {};
    }
    // The side is counted in device pixels: 14 logical pixels at a ratio of 1.5 give 21. At least
    // one pixel is kept, as a pixmap of size zero cannot be painted on.
    const int side = qMax(1, qRound(pixelSize * devicePixelRatio));
    QPixmap pixmap(side, side);
    // A new pixmap has undefined content, and the tinting below relies on the alpha being zero
    // wherever the symbol draws nothing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    // The set draws in one colour; painting the tint through the drawn shape recolours it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the tint by the alpha already there, so empty areas stay empty and
    // smoothed edges stay soft.
    painter.fillRect(pixmap.rect(), tint);
    painter.end();
    // Set after painting, because a painter would scale its coordinates by the ratio and the
    // drawing above is in device pixels.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace

QString phosphorName(const QString& symbol) {
    // A name without a row passes through unchanged, which is how Phosphor's own names are
    // accepted.
    return symbolTable().value(symbol, symbol);
}

QPixmap pixmap(const QString& symbol, const QColor& tint, int pixelSize, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    // The alpha is part of the key, so two opacities of one colour are kept apart. Ink at 14
    // pixels and ratio 2 gives "xmark|#ff241a2e|14|2".
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(symbol, tint.name(QColor::HexArgb))
                            .arg(pixelSize)
                            .arg(devicePixelRatio);
    const auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    const QPixmap rendered = render(symbol, tint, pixelSize, devicePixelRatio);
    // Entries are not evicted: each new mix of symbol, tint, size and ratio stays in memory.
    cache.insert(key, rendered);
    return rendered;
}

} // namespace BrandIcon
