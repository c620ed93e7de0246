/*
 * Builds a centred column of logo, title, text and actions once, in the constructor; later calls
 * change only the words of the title or the text. The column is a child widget with its own
 * layout, so that it can have a maximum width while this widget fills the space around it with the
 * page colour. An outer row and an outer column of stretches keep it in the middle.
 */
#include "ui/common/Placeholder.h"

#include "assets/BrandAssets.h"
#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

Placeholder::Placeholder(const QString& title, const QString& text, QList<QWidget*> actions,
                         QWidget* parent)
    : QWidget(parent) {
    // A plain widget paints no background of its own; with this flag Qt fills it with the
    // palette's Window colour, set just below.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::page);
    setPalette(palette);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("placeholderColumn"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Without a logo image the column simply starts with the title.
    if (const auto& image = BrandAssets::logo()) {
        auto* logo = new QLabel(content);
        // The image is scaled to 144 pixels and then marked with a ratio of 2, so it takes 72 px
        // in the layout and stays sharp on a high-density screen.
        const QPixmap pixmap =
            QPixmap::fromImage(image->scaledToWidth(72 * 2, Qt::SmoothTransformation));
        QPixmap shown = pixmap;
        shown.setDevicePixelRatio(2.0);
        logo->setPixmap(shown);
        logo->setObjectName(QStringLiteral("placeholderLogo"));
        logo->setAlignment(Qt::AlignHCenter);
        auto* opacity = new QGraphicsOpacityEffect(logo);
        opacity->setOpacity(0.9);
        logo->setGraphicsEffect(opacity);
        logo->setContentsMargins(0, 0, 0, 4);
        column->addWidget(logo, 0, Qt::AlignHCenter);
    }
    title_ = PlainText::label(title, BrandFont::display(25, QFont::DemiBold), Brand::ink);
    title_->setObjectName(QStringLiteral("placeholderTitle"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    column->addWidget(title_);
    text_ = PlainText::label(text, BrandFont::body(15), Brand::inkSoft);
    text_->setObjectName(QStringLiteral("placeholderText"));
    text_->setAlignment(Qt::AlignHCenter);
    text_->setWordWrap(true);
    PlainText::makeSelectable(text_);
    column->addWidget(text_);
    if (!actions.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        row->setContentsMargins(0, 8, 0, 0);
        row->addStretch(1);
        for (QWidget* action : actions) {
            row->addWidget(action, 0, Qt::AlignVCenter);
        }
        row->addStretch(1);
        // Puts the row under the column's layout, which makes content the parent and owner of the
        // actions.
        column->addLayout(row);
    }
    // The column takes up to 440 px of the width and, wrapped texts included, the height it
    // needs for that width; the stretches around it centre it both ways.
    content->setMaximumWidth(maxColumnWidth);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    content->setSizePolicy(policy);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // Weighted 100 against 1 and 1, the column takes nearly the whole row until its maximum stops
    // it: of 1000 px it gets 440 and each stretch 280.
    row->addWidget(content, 100);
    row->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

void Placeholder::setTitle(const QString& title) {
    PlainText::setText(title_, title);
}

void Placeholder::setText(const QString& text) {
    PlainText::setText(text_, text);
}
