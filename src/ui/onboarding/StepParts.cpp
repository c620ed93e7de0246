/*
 * Builds the bare column that the wizard's steps are made of, and the blocks that open a step.
 * stepColumn() gives a widget its vertical layout, and the other helpers add to that layout
 * through columnOf(). Callers then append their own rows below.
 */
#include "ui/onboarding/StepParts.h"

#include "assets/BrandAssets.h"
#include "ui/onboarding/WizardPieces.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace StepParts {

QWidget* stepColumn(QWidget* parent) {
    auto* step = new QWidget(parent);
    auto* column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    return step;
}

QVBoxLayout* columnOf(QWidget* step) {
    // The cast is unchecked, so the widget must come from stepColumn() or titledStep().
    return static_cast<QVBoxLayout*>(step->layout());
}

QWidget* titledStep(const QString& title, const QString& intro, QWidget* parent) {
    QWidget* step = stepColumn(parent);
    columnOf(step)->addWidget(headline(title, step));
    columnOf(step)->addWidget(new Intro(intro, step));
    return step;
}

QLabel* logo(int width, int height, QWidget* parent) {
    const auto& image = BrandAssets::logo();
    if (!image) return nullptr;
    auto* label = new QLabel(parent);
    // Twice the pixels at a ratio of 2.0: a width of 130 allows 260 pixels, shown 130 wide.
    QPixmap pixmap = QPixmap::fromImage(
        image->scaled(width * 2, height * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(2.0);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void addGreeting(QWidget* step, int logoWidth, const QString& title, const QString& intro) {
    auto* top = new QHBoxLayout;
    top->setSpacing(28);
    // The height limit of four times the width lets the width decide for any logo that is not
    // taller than that. Without a logo the texts fill the row.
    if (QLabel* mark = logo(logoWidth, logoWidth * 4, step))
        top->addWidget(mark, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(10);
    texts->addStretch(1);
    texts->addWidget(wrapped(title, BrandFont::display(28, QFont::DemiBold), Brand::ink, step));
    texts->addWidget(new Intro(intro, step));
    texts->addStretch(1);
    top->addLayout(texts, 1);
    columnOf(step)->addLayout(top);
}

} // namespace StepParts
