#include "ui/main/PortoBlock.h"

#include "model/Packaging.h"
#include "model/Text.h"
#include "store/Store.h"
#include "ui/main/Caption.h"
#include "ui/main/EnvelopeRow.h"
#include "ui/main/PlainText.h"
#include "ui/main/Quote.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/Hover.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

WeightFit weightFit(const Store& store, const Order& order, const ShippingProduct& product) {
    const std::optional<double> content = store.contentGrams(order);
    const std::optional<qint64> limit = product.maxGrams();
    if (!content || !limit) return WeightFit::unknown;
    const std::optional<Packaging> packaging = store.packaging(order);
    const double porto = packaging ? packaging->portoGrams(*content) : *content;
    return porto <= static_cast<double>(*limit) ? WeightFit::fits : WeightFit::tooHeavy;
}

// --- PortoRow ---------------------------------------------------------------------------

namespace {

// Digits of equal width: Figtree's figures are tabular by default, and Qt 6.4 has no way to
// ask for the OpenType feature, so the font is used as it is.
QFont tabular(QFont font) {
    return font;
}

} // namespace

PortoRow::PortoRow(Store& store, const Order& order, ShippingProduct product,
                   std::optional<QString> key, bool isOn, QWidget* parent)
    : QAbstractButton(parent)
    , product_(std::move(product))
    , key_(std::move(key))
    , isOn_(isOn)
    , hover_(Hover::attach(this)) {
    setFocusPolicy(Qt::NoFocus);
    connect(hover_, &Hover::hotChanged, this, qOverload<>(&QWidget::update));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    QFont badgeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::DemiBold);
    badge_ =
        PlainText::label(badgeText(), badgeFont, isOn_ ? Brand::honeyInk : Brand::inkSoft, this);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(18, 18);
    row->addWidget(badge_);

    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    name_ = PlainText::label(product_.shortName(),
                             BrandFont::body(14, isOn_ ? QFont::DemiBold : QFont::Medium),
                             Brand::ink, this);
    names->addWidget(name_);
    const WeightFit fit = weightFit(store, order, product_);
    if (fit == WeightFit::fits) {
        fit_ = PlainText::label(QStringLiteral("passt zum Gewicht"),
                                BrandFont::body(11, QFont::Medium), Brand::ok, this);
    } else if (fit == WeightFit::tooHeavy) {
        fit_ = PlainText::label(QStringLiteral("zu leicht"), BrandFont::body(11, QFont::Medium),
                                Brand::alert, this);
    } else {
        fit_ = PlainText::label(product_.provider, BrandFont::body(11), Brand::inkSoft, this);
    }
    fit_->setVisible(!fit_->text().isEmpty());
    names->addWidget(fit_);
    row->addLayout(names, 1);
    row->addSpacing(6);

    auto* numbers = new QVBoxLayout;
    numbers->setSpacing(1);
    price_ = PlainText::label(priceText(), tabular(BrandFont::body(14, QFont::DemiBold)),
                              Brand::ink, this);
    price_->setAlignment(Qt::AlignRight);
    price_->setVisible(!price_->text().isEmpty());
    limit_ = PlainText::label(limitText(), tabular(BrandFont::body(11)), Brand::inkSoft, this);
    limit_->setAlignment(Qt::AlignRight);
    limit_->setVisible(!limit_->text().isEmpty());
    numbers->addWidget(price_);
    numbers->addWidget(limit_);
    row->addLayout(numbers);

    // The click hand-picks this product for the parcel, replacing an earlier pick.
    const qint64 orderId = order.id;
    const QString productId = product_.id;
    connect(this, &QAbstractButton::clicked, this, [&store, orderId, productId] {
        QHash<qint64, QString> chosen = store.chosen();
        chosen.insert(orderId, productId);
        store.setChosen(chosen);
    });
}

QString PortoRow::badgeText() const {
    return key_.value_or(QStringLiteral("·"));
}

QString PortoRow::fitText() const {
    return fit_->text();
}

QString PortoRow::price(double euros) {
    return Format::fixed2(euros).replace(u'.', u',') + QStringLiteral(" €");
}

QString PortoRow::priceText() const {
    const auto value = product_.price();
    return value ? price(*value) : QString();
}

QString PortoRow::limitText() const {
    const auto grams = product_.maxGrams();
    return grams ? QStringLiteral("bis %1 g").arg(*grams) : QString();
}

bool PortoRow::hovering() const {
    return hover_->hovering();
}

void PortoRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    if (isOn_) {
        painter.setBrush(Brand::withOpacity(Brand::honeyTint, 0.5));
        painter.drawRoundedRect(box, 9, 9);
    } else if (hover_->hovering()) {
        painter.setBrush(Brand::withOpacity(Brand::ivory, 0.45));
        painter.drawRoundedRect(box, 9, 9);
    }
    // The badge's square.
    const QRectF badge = QRectF(badge_->geometry());
    painter.setBrush(isOn_ ? Brand::honeyTint : Brand::withOpacity(Brand::ivory, 0.8));
    painter.drawRoundedRect(badge, 5, 5);
    if (isOn_) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Brand::honey, 1.5));
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8.25, 8.25);
    }
}

// --- PortoBlock -------------------------------------------------------------------------

PortoBlock::PortoBlock(Store& store, Order order, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , order_(std::move(order)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    caption_ = new Caption(QString(), this);
    column->addWidget(caption_);
    envelope_ = new EnvelopeRow(store_, order_, this);
    column->addWidget(envelope_);
    paid_ = PlainText::label(QStringLiteral("Label ist bezahlt – Nachdruck kostet nichts."),
                             BrandFont::body(14), Brand::inkSoft, this);
    paid_->setWordWrap(true);
    column->addWidget(paid_);

    rowBox_ = new QWidget(this);
    rowLayout_ = new QVBoxLayout(rowBox_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(4);
    column->addWidget(rowBox_);
    more_ = new BrandButton(QString(), QuietButtonStyle(13), this);
    column->addWidget(more_, 0, Qt::AlignLeft);
    warningText_ = PlainText::label(QString(), BrandFont::body(13, QFont::Medium), Brand::alert);
    warningText_->setWordWrap(true);
    warning_ = new Quote(Brand::alert, warningText_, this);
    column->addWidget(warning_);
    note_ = PlainText::label(QString(), BrandFont::body(12), Brand::inkSoft, this);
    note_->setWordWrap(true);
    column->addWidget(note_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    connect(more_, &QAbstractButton::clicked, this, &PortoBlock::toggleShowAll);
    connect(&store_, &Store::changed, this, &PortoBlock::sync);
    sync();
}

void PortoBlock::toggleShowAll() {
    showAll_ = !showAll_;
    sync();
}

QString PortoBlock::noteText() const {
    if (!warning_->isHidden()) return warningText_->text();
    if (!note_->isHidden()) return note_->text();
    return {};
}

bool PortoBlock::noteIsWarning() const {
    return !warning_->isHidden();
}

void PortoBlock::sync() {
    if (const std::optional<Order> current = store_.current();
        current && current->id == order_.id) {
        order_ = *current;
    }
    const bool domestic = order_.country.isEmpty() || order_.country == QStringLiteral("DE");
    caption_->setCaption(domestic ? QStringLiteral("Porto") : QStringLiteral("Porto · Ausland"));

    const bool printed = store_.printed().contains(order_.id);
    paid_->setVisible(printed);
    const std::optional<ShippingProduct> selected =
        printed ? std::nullopt : store_.selectedProduct(order_);
    const Store::Shortlist list = printed ? Store::Shortlist{} : store_.shortlist(order_);

    // The rows: made again only when what they show changed (they take no focus).
    struct Planned {
        ShippingProduct product;
        std::optional<QString> key;
        bool isOn;
    };
    QList<Planned> planned;
    for (int p = 0; p < list.top.size(); ++p) {
        planned.append({list.top[p], p < 9 ? std::optional(QString::number(p + 1)) : std::nullopt,
                        selected && selected->id == list.top[p].id});
    }
    if (showAll_) {
        for (const ShippingProduct& product : list.rest) {
            planned.append({product, std::nullopt, selected && selected->id == product.id});
        }
    }
    QString signature;
    for (const Planned& row : planned) {
        const WeightFit fit = weightFit(store_, order_, row.product);
        signature += row.product.id + u'|' + row.product.name + u'|' + row.product.provider + u'|' +
                     row.key.value_or(QString()) + u'|' + QString::number(row.isOn) + u'|' +
                     QString::number(static_cast<int>(fit)) + u'\n';
    }
    if (signature != rowsSignature_) {
        rowsSignature_ = signature;
        for (PortoRow* row : std::as_const(rows_)) {
            rowLayout_->removeWidget(row);
            row->hide();
            row->deleteLater();
        }
        rows_.clear();
        for (const Planned& row : planned) {
            auto* widget = new PortoRow(store_, order_, row.product, row.key, row.isOn, rowBox_);
            rowLayout_->addWidget(widget);
            rows_.append(widget);
        }
    }
    rowBox_->setVisible(!printed && !rows_.isEmpty());

    more_->setVisible(!printed && !list.rest.isEmpty());
    more_->setText(showAll_ ? QStringLiteral("Weniger anzeigen")
                            : QStringLiteral("Weitere (%1)").arg(list.rest.size()));

    QString warning;
    QString note;
    if (!printed) {
        if (selected && weightFit(store_, order_, *selected) == WeightFit::tooHeavy) {
            warning = selected->shortName() + QStringLiteral(" geht nur bis ") +
                      QString::number(*selected->maxGrams()) +
                      QStringLiteral(" g – die Sendung wäre unterfrankiert.");
        } else if (const auto problem =
                       selected ? store_.sizeProblem(*selected, order_) : std::nullopt) {
            warning = *problem;
        } else {
            note = store_.presetNote(order_);
        }
    }
    PlainText::setText(warningText_, warning);
    warning_->setVisible(!warning.isEmpty());
    PlainText::setText(note_, note);
    note_->setVisible(!note.isEmpty());
}
