/*
 * Draws the share of today's parcels that are done as a bar that glides to each new value. sync()
 * turns the store's counts into target_ and starts the animation; its steps write shown_ and ask
 * for a repaint. paintEvent() takes the filled width from shown_ alone, so painting never asks the
 * store.
 */
#include "ui/main/DayProgress.h"

#include "store/Store.h"
#include "ui/common/StoreFollower.h"
#include "ui/theme/Brand.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

DayProgress::DayProgress(Store& store, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , glide_(new QVariantAnimation(this)) {
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    glide_->setDuration(300);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    new StoreFollower(store_, this, Store::Change::journal | Store::Change::orders,
                      [this] { sync(); });
    sync();
    shown_ = target_;
}

double DayProgress::fraction(int done, int open) {
    const int total = done + open;
    return total < 1 ? 0.0 : static_cast<double>(done) / total;
}

void DayProgress::sync() {
    const int done = store_.doneToday();
    const int open = static_cast<int>(store_.open().size());
    const QString tip = QStringLiteral("%1 von %2 erledigt").arg(done).arg(done + open);
    if (toolTip() != tip) {
        setToolTip(tip);
    }
    const double next = fraction(done, open);
    // Equal shares compare exactly here, as 1 of 4 and 2 of 8 both give 0.25; without this return,
    // changes that leave the share alone would restart the glide.
    if (next == target_) {
        return;
    }
    target_ = next;
    glide_->stop();
    // A change in mid-glide goes on from the width on screen, so the bar does not jump.
    glide_->setStartValue(shown_);
    glide_->setEndValue(target_);
    glide_->start();
}

void DayProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::line);
    const double filled = shown_ * width();
    if (!(filled > 0)) {
        return;
    }
    const QRectF part(0, 0, filled, height());
    QLinearGradient gradient(part.topLeft(), part.topRight());
    gradient.setColorAt(0, Brand::honey);
    gradient.setColorAt(1, Brand::honeyBright);
    painter.fillRect(part, gradient);
}
