/*
 * Shows how one parcel relates to other orders for the same recipient and passes the seller's
 * choice to the store. The constructor builds all labels and buttons once; sync() then picks one
 * of three cases from the store, writes the texts and shows the buttons that fit. The buttons only
 * call the store and change nothing here themselves: the banner turns to its new case when a store
 * change runs sync() again. The parcel is kept as a copy, which sync() renews while that parcel is
 * selected.
 */
#include "ui/main/CombineBanner.h"

#include "model/Text.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "ui/common/Lines.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One sibling order in a line, for example "2× Becher, 1× Teller (Etsy, 3 Tage)". With neither
// shop nor age the brackets go too.
QString siblingDescription(const Order& order) {
    QStringList items;
    for (const OrderItem& item : order.items) {
        items << Format::g(item.qty) + QStringLiteral("× ") + item.head();
    }
    // A shop or an age the order does not know is left out, not shown as an empty place.
    QStringList about;
    if (const QString shop = order.shop.trimmed(); !shop.isEmpty()) about << shop;
    if (const QString age = order.ageText(); !age.isEmpty()) about << age;
    QString text = items.join(QStringLiteral(", "));
    if (!about.isEmpty()) text += QStringLiteral(" (") + about.join(QStringLiteral(", ")) + u')';
    return text;
}

} // namespace

// The order decides for good which parcel the banner speaks about: later syncs renew its data but
// do not turn to another id.
CombineBanner::CombineBanner(Store& store, Order order, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , order_(std::move(order)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 13, 24, 13);
    row->setSpacing(11);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(BrandIcon::pixmap(QStringLiteral("person.2.fill"), Brand::honeyInk, 14,
                                        devicePixelRatioF()));
    symbol->setContentsMargins(0, 2, 0, 0);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    title_ = PlainText::label(QString(), BrandFont::body(14, QFont::DemiBold), Brand::ink, this);
    text_ = PlainText::label(QString(), BrandFont::body(12), Brand::inkSoft, this);
    title_->setObjectName(QStringLiteral("combineTitle"));
    text_->setObjectName(QStringLiteral("combineText"));
    text_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(text_);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 6, 0, 0);
    actions->setSpacing(8);
    split_ = new BrandButton(QStringLiteral("Wieder trennen"), GhostButtonStyle(13), this);
    combine_ = new BrandButton(QStringLiteral("Zusammen versenden"), InkButtonStyle(13), this);
    separate_ = new BrandButton(QStringLiteral("Getrennt lassen"), GhostButtonStyle(13), this);
    split_->setObjectName(QStringLiteral("split"));
    combine_->setObjectName(QStringLiteral("combine"));
    separate_->setObjectName(QStringLiteral("keepApart"));
    actions->addWidget(split_);
    actions->addWidget(combine_);
    actions->addWidget(separate_);
    actions->addStretch(1);
    column->addLayout(actions);
    // The stretch gives the column the rest of the width, which the wrapping text needs.
    row->addLayout(column, 1);
    stack->addLayout(row);
    // Added to the outer stack, which has no margins, so the line runs the full width while the
    // row above stays inset by 24.
    stack->addWidget(new HLine(this));

    // Each button acts on the parcel as the banner shows it at the moment of the click.
    connect(split_, &QAbstractButton::clicked, this, [this] { store_.split(order_); });
    connect(combine_, &QAbstractButton::clicked, this, [this] { store_.combine(order_); });
    connect(separate_, &QAbstractButton::clicked, this, [this] { store_.keepSeparate(order_); });
    using Change = Store::Change;
    new StoreFollower(
        store_, this, Change::orders | Change::selection | Change::itemData | Change::packagings,
        [this] { sync(); }, StoreFollower::Visibility::parent);
    // Of the settings only this one changes the wording, so changes of other keys are ignored.
    connect(&store_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::markShipped) sync();
    });
    // The labels were made empty and the buttons without regard to the case, so the first state is
    // set here rather than by a later change.
    sync();
}

QString CombineBanner::amountText(double euros) {
    return Format::fixed2(euros).replace(u'.', u',') + QStringLiteral(" €");
}

void CombineBanner::sync() {
    // When another parcel is selected, or none, the last copy stays, so the banner does not slip
    // to a different order.
    if (const std::optional<Order> current = store_.current();
        current && current->id == order_.id) {
        order_ = *current;
    }
    const QList<Order> merged = store_.mergedOrders(order_);
    // A combined parcel takes precedence: siblings are looked up only when nothing is merged, so
    // at most one of the two lists has entries.
    const QList<Order> siblings = merged.isEmpty() ? store_.siblings(order_) : QList<Order>{};
    if (!merged.isEmpty()) {
        case_ = Case::combined;
        QStringList numbers;
        for (const Order& o : merged) {
            numbers << o.number;
        }
        QString text = QStringLiteral("Das Label hängt an der ersten Bestellung. ") +
                       numbers.join(QStringLiteral(", ")) + u' ';
        // Picks the verb for the numbers just listed, which are the merged orders without the
        // parcel itself: one gives "wird" or "bleibt", two give "werden" or "bleiben".
        const bool several = merged.size() > 1;
        if (store_.settings().get(SettingsKeys::markShipped)) {
            text += several ? QStringLiteral("werden") : QStringLiteral("wird");
            text += QStringLiteral(" in Billbee ohne eigenes Label auf „versendet“ gesetzt.");
        } else {
            text += several ? QStringLiteral("bleiben") : QStringLiteral("bleibt");
            text += QStringLiteral(" in Billbee unverändert – dort bitte selbst abschließen.");
        }
        // Without a savings value the sentence is left out instead of naming an amount of zero.
        if (const auto saved = store_.savings(order_, merged)) {
            text += QStringLiteral(" Spart ca. ") + amountText(*saved) + QStringLiteral(" Porto.");
        }
        // The merged list does not count the parcel that carries the label, hence the one added:
        // two merged orders read "3 Bestellungen".
        PlainText::setText(
            title_,
            QStringLiteral("Zusammengelegt: %1 Bestellungen, ein Label").arg(merged.size() + 1));
        PlainText::setText(text_, text);
    } else if (!siblings.isEmpty()) {
        case_ = Case::siblings;
        // The company stands in when the address has no personal name.
        const QString name =
            order_.address.name().isEmpty() ? order_.address.company : order_.address.name();
        QStringList descriptions;
        for (const Order& o : siblings) {
            descriptions << siblingDescription(o);
        }
        QString text = QStringLiteral("Auch offen für ") + name + QStringLiteral(": ") +
                       descriptions.join(QStringLiteral(" · "));
        if (const auto saved = store_.savings(order_, siblings)) {
            text += QStringLiteral(" Zusammen sparst du ca. ") + amountText(*saved) +
                    QStringLiteral(" Porto.");
        }
        // Counts this order as well: one sibling gives "2 Bestellungen".
        PlainText::setText(
            title_, QStringLiteral("%1 Bestellungen an dieselbe Adresse").arg(siblings.size() + 1));
        PlainText::setText(text_, text);
    } else {
        // The texts keep their last content here, which does not show because the banner is hidden
        // below.
        case_ = Case::none;
    }
    // A parcel whose label is bought stays one parcel until the label is on paper.
    split_->setVisible(case_ == Case::combined && !store_.printed().contains(order_.id) &&
                       !store_.awaitsReprint(order_.id));
    combine_->setVisible(case_ == Case::siblings);
    separate_->setVisible(case_ == Case::siblings);
    // Made before the goods column takes it in: a banner without parent must not become a
    // window of its own.
    if (case_ == Case::none) {
        // Hidden explicitly, so that Qt does not bring the banner up together with its parent
        // later.
        hide();
    } else if (parentWidget()) {
        show();
    }
}

void CombineBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The tint is translucent, so the background of the column shows through it.
    painter.fillRect(rect(), Brand::withOpacity(Brand::honeyTint, 0.45));
}
