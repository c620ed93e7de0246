/*
 * Gives widget tests a page-coloured window, pointer moves to hover controls in it, and images of
 * the result. Each move runs the event loop before returning, so a picture taken next reflects the
 * handled events.
 */
#include "ThemeTesting.h"

#include "ui/theme/Brand.h"

#include <QCursor>
#include <QTest>

namespace ThemeTesting {

Host::Host() {
    QPalette palette;
    palette.setColor(QPalette::Window, Brand::page);
    setPalette(palette);
    setAutoFillBackground(true);
    resize(480, 240);
    // A window shown under a resting pointer would start with its control hovered.
    QCursor::setPos(4000, 4000);
}

void pointerOver(QWidget* widget, QPoint pos) {
    if (pos == QPoint(-1, -1)) {
        pos = widget->rect().center();
    }
    QTest::mouseMove(widget, pos);
    QCoreApplication::processEvents();
}

void pointerAway(QWidget* host) {
    // The bottom-right pixel must stay free of controls, or the pointer lands on one.
    QTest::mouseMove(host, QPoint(host->width() - 1, host->height() - 1));
    QCoreApplication::processEvents();
}

QImage picture(QWidget* widget) {
    QWidget* top = widget->window();
    // Grabbing from the window, not the widget, keeps the page behind translucent pixels.
    const QRect area(widget->mapTo(top, QPoint(0, 0)), widget->size());
    return top->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

QString saveShot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(STAPELMAUS_SHOTS_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

QColor composed(QColor over, QColor under) {
    // Treats under as opaque: black at alpha 0.25 over white gives 0.75 per channel.
    const qreal a = over.alphaF();
    return QColor::fromRgbF(static_cast<float>(over.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(over.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(over.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace ThemeTesting
