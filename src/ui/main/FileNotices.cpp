#include "ui/main/FileNotices.h"

#include "store/Store.h"
#include "ui/common/Panels.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandIcon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

FileNotices::FileNotices(Store& store, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , banner_(new MessageBanner(Brand::alertBg, this))
    , confirm_(new BrandButton(QStringLiteral("Verstanden"), GhostButtonStyle(13), banner_)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 10, 24, 0);
    row->addWidget(banner_);
    banner_->message()->setObjectName(QStringLiteral("fileNoticesText"));
    confirm_->setObjectName(QStringLiteral("fileNoticesConfirm"));
    banner_->layout()->addWidget(confirm_);
    static_cast<QHBoxLayout*>(banner_->layout())->setAlignment(confirm_, Qt::AlignTop);
    connect(confirm_, &QAbstractButton::clicked, this, [this] { store_.dismissNotices(); });
    new StoreFollower(
        store_, this, Store::Change::notices, [this] { sync(); },
        StoreFollower::Visibility::parent);
    sync();
}

void FileNotices::sync() {
    const QStringList& notices = store_.notices();
    QLabel* text = banner_->message();
    const int side = QFontMetrics(text->font()).ascent();
    banner_->mark()->setPixmap(BrandIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                 Brand::alert, side, devicePixelRatioF()));
    PlainText::setText(text, notices.join(u'\n'));
    setVisible(!notices.isEmpty());
}
