/*
 * Keeps a band of notice rows in step with the store. The constructor builds the scrolling list
 * and has a follower call sync() on order changes; sync() gathers the texts, compares them with
 * those last shown and, if they differ, replaces the rows. A click on a row's button only tells
 * the store to drop that notice, and the row goes with a later sync.
 */
#include "ui/main/LabelNotices.h"

#include "store/Store.h"
#include "ui/common/CappedArea.h"
#include "ui/common/Panels.h"
#include "ui/common/StoreFollower.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/ButtonStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

LabelNotices::LabelNotices(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("labelNotices"));
    auto* band = new QVBoxLayout(this);
    band->setContentsMargins(24, 8, 24, 8);
    // Many notices scroll in a band of about three, each whole with its "Gesehen" button.
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    area_ = new CappedArea(list, bandCap, this);
    area_->setObjectName(QStringLiteral("labelNoticesArea"));
    band->addWidget(area_);
    new StoreFollower(
        store_, this, Store::Change::orders, [this] { sync(); }, StoreFollower::Visibility::parent);
    // Comes last because notice() needs area_ and sync() fills rows_. This first run never returns
    // early: its list holds at least the unclear-list text, even an empty one, while texts_ has no
    // entry yet. So a band without notices still gets hidden.
    sync();
}

QWidget* LabelNotices::notice(const QString& text, const QString& name,
                              std::function<void()> dismiss) {
    auto* row = new QWidget(area_->widget());
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* banner = new MessageBanner(Brand::alertBg, row);
    banner->mark()->setPixmap(BrandIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                Brand::alert, 13, devicePixelRatioF()));
    banner->message()->setText(text);
    banner->message()->setObjectName(QStringLiteral("noticeText"));
    line->addWidget(banner, 1);
    auto* seen = new BrandButton(QStringLiteral("Gesehen"), GhostButtonStyle(13), row);
    seen->setObjectName(QStringLiteral("noticeSeen"));
    seen->setToolTip(QStringLiteral("Hinweis ausblenden"));
    // The store forgets the notice; the next sync takes the row away.
    connect(seen, &QAbstractButton::clicked, this, std::move(dismiss));
    line->addWidget(seen, 0, Qt::AlignVCenter);
    return row;
}

void LabelNotices::sync() {
    QStringList texts{store_.unclearListNotice()};
    const QList<PurchaseRecord> bought = store_.printInBillbee();
    for (const PurchaseRecord& purchase : bought)
        texts.append(purchase.printInBillbeeText());
    if (texts == texts_) return;
    texts_ = texts;
    // A handful of notices at most: the rows are made anew.
    for (QWidget* row : std::as_const(shown_))
        row->deleteLater();
    // deleteLater() keeps the old rows alive until control is back in the event loop, so a button
    // whose click led here is not destroyed while still handling it.
    shown_.clear();
    if (const QString& damaged = store_.unclearListNotice(); !damaged.isEmpty()) {
        shown_.append(notice(damaged, QStringLiteral("unclearListNotice"),
                             [this] { store_.dismissUnclearListNotice(); }));
    }
    for (const PurchaseRecord& purchase : bought) {
        // Copied because the click comes long after the loop's purchase is gone.
        const qint64 id = purchase.orderId;
        shown_.append(notice(purchase.printInBillbeeText(), QStringLiteral("printInBillbee"),
                             [this, id] { store_.dismissPrintInBillbee(id); }));
    }
    for (QWidget* row : std::as_const(shown_))
        rows_->addWidget(row);
    setVisible(!shown_.isEmpty());
}
