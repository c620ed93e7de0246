#include "ui/main/FileNotices.h"

#include "store/Store.h"
#include "ui/common/CappedArea.h"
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
    // A long list of notices scrolls inside the banner's band; the page below keeps its room.
    auto* area = new CappedArea(banner_, bandCap, this);
    area->setObjectName(QStringLiteral("fileNoticesArea"));
    row->addWidget(area);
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
