#include "ui/main/EnvelopeRow.h"

#include "settings/Settings.h"
#include "store/PostageText.h"
#include "store/Store.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/main/MissingItemData.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/HandCursor.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

QFont pillFont() {
    return BrandFont::body(11, QFont::DemiBold);
}

} // namespace

PackagingPill::PackagingPill(const Packaging& packaging, QWidget* parent)
    : QAbstractButton(parent)
    , id_(packaging.id) {
    setObjectName(QStringLiteral("packaging"));
    setText(packaging.name);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    handCursor(this);
}

void PackagingPill::setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    update();
}

QSize PackagingPill::sizeHint() const {
    const QFontMetricsF metrics(pillFont());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 16)),
                 static_cast<int>(std::ceil(metrics.height() + 6)));
}

void PackagingPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(current_ ? Brand::honeyTint : Brand::withOpacity(Brand::ivory, 0.8));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    painter.setFont(pillFont());
    painter.setPen(current_ ? Brand::honeyInk : Brand::inkSoft);
    painter.drawText(QRectF(rect()).adjusted(8, 3, -8, -3), Qt::AlignCenter | Qt::TextSingleLine,
                     text());
}

EnvelopeRow::EnvelopeRow(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("envelopeRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    pillBox_ = new QWidget(this);
    pillBox_->setObjectName(QStringLiteral("packagings"));
    pillLayout_ = new QHBoxLayout(pillBox_);
    pillLayout_->setContentsMargins(0, 0, 0, 0);
    pillLayout_->setSpacing(5);
    pillLayout_->addStretch(1);
    column->addWidget(pillBox_);
    info_ = PlainText::label(QString(), BrandFont::body(12), Brand::inkSoft, this);
    info_->setObjectName(QStringLiteral("envelopeInfo"));
    info_->setWordWrap(true);
    column->addWidget(info_);
    column->addWidget(new MissingItemData(store_, this));

    new StoreFollower(store_, this, parcelChanges, [this] { sync(); });
    connect(&store_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::lengthUnit.name) sync();
    });
    sync();
}

QString EnvelopeRow::infoLine(const Store& store, const Order& order) {
    QStringList parts;
    parts << store.weightText(order).value_or(QStringLiteral("Gewicht unbekannt"));
    if (const auto thickness = store.thicknessCm(order)) {
        const QString unit = Length::unit(store.settings().get(SettingsKeys::lengthUnit));
        parts << QStringLiteral("ca. ") + PostageText::length(*thickness, unit) +
                     QStringLiteral(" dick");
    }
    if (const auto packaging = store.packaging(order); packaging && packaging->minPortoGrams) {
        parts << packaging->name + QStringLiteral(" braucht Großbrief");
    }
    return parts.join(QStringLiteral(" · "));
}

void EnvelopeRow::sync() {
    if (std::optional<Order> current = store_.current()) order_ = std::move(*current);
    const std::optional<Packaging> current = store_.packaging(order_);
    const QList<Packaging>& packagings = store_.packagings();
    if (packagings != pilled_) {
        pilled_ = packagings;
        for (PackagingPill* pill : std::as_const(pills_)) {
            pillLayout_->removeWidget(pill);
            pill->hide();
            pill->deleteLater();
        }
        pills_.clear();
        for (int i = 0; i < packagings.size(); ++i) {
            auto* pill = new PackagingPill(packagings[i], pillBox_);
            connect(pill, &QAbstractButton::clicked, this,
                    [this, id = packagings[i].id] { pick(id); });
            pillLayout_->insertWidget(i, pill);
            pills_.append(pill);
        }
    }
    for (PackagingPill* pill : std::as_const(pills_)) {
        pill->setCurrent(current && current->id == pill->packagingId());
    }
    pillBox_->setVisible(!packagings.isEmpty());
    PlainText::setText(info_, infoLine(store_, order_));
}

void EnvelopeRow::pick(const QString& packagingId) {
    store_.setPackaging(packagingId, order_.ruleKey);
    // A hand-picked product was chosen for the old packaging; the preset is worked out again.
    QHash<qint64, QString> chosen = store_.chosen();
    if (chosen.remove(order_.id) > 0) {
        store_.setChosen(chosen);
    }
}
