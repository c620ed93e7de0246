/*
 * Lays out one row with the logo, when there is an image for it, and the name beside it; without
 * an image the name starts at the left edge.
 */
#include "ui/main/BrandMark.h"

#include "assets/BrandAssets.h"
#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QHBoxLayout>

BrandMark::BrandMark(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    if (const auto& image = BrandAssets::logo()) {
        auto* logo = new QLabel(this);
        // At ratio 2.0 these 64 pixels cover 32 units. A 200 × 100 image becomes 64 × 32 pixels
        // and stands 32 × 16, centred in the frame.
        QPixmap pixmap = QPixmap::fromImage(
            image->scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(2.0);
        logo->setPixmap(pixmap);
        logo->setFixedSize(32, 32);
        logo->setAlignment(Qt::AlignCenter);
        row->addWidget(logo, 0, Qt::AlignVCenter);
    }
    auto* name = PlainText::label(QStringLiteral("Stapelmaus"),
                                  BrandFont::display(21, QFont::DemiBold), Brand::ink, this);
    row->addWidget(name, 0, Qt::AlignVCenter);
}
