#include "ui/main/PortoBlock.h"

#include "model/Packaging.h"
#include "model/Text.h"
#include "store/Store.h"
#include "ui/common/Caption.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/main/EnvelopeRow.h"
#include "ui/main/ParcelFacts.h"
#include "ui/main/Quote.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/Hover.h"
#include "ui/theme/KeyFocus.h"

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

PortoRow::PortoRow(QWidget* parent) : QAbstractButton(parent), hover_(Hover::attach(this)) {
    setObjectName(QStringLiteral("portoRow"));
    KeyFocus::attach(this);
    // A button keeps at least its natural width; a row gives way to the column instead (its
    // name ends in "…").
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(hover_, &Hover::hotChanged, this, qOverload<>(&QWidget::update));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    QFont badgeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    badgeFont.setPixelSize(10);
    badgeFont.setWeight(QFont::DemiBold);
    badge_ = PlainText::label(QString(), badgeFont, Brand::inkSoft, this);
    badge_->setObjectName(QStringLiteral("badge"));
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFixedSize(18, 18);
    row->addWidget(badge_);

    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    // A long product name ends in "…" (whole as tooltip) and never widens the column: price
    // and limit always keep their room.
    name_ = new ElidedLabel(QString(), BrandFont::body(14, QFont::Medium), Brand::ink, this);
    name_->setObjectName(QStringLiteral("name"));
    names->addWidget(name_);
    fit_ = new ElidedLabel(QString(), BrandFont::body(11), Brand::inkSoft, this);
    fit_->setObjectName(QStringLiteral("fit"));
    names->addWidget(fit_);
    row->addLayout(names, 1);
    row->addSpacing(6);

    auto* numbers = new QVBoxLayout;
    numbers->setSpacing(1);
    price_ = PlainText::label(QString(), tabular(BrandFont::body(14, QFont::DemiBold)), Brand::ink,
                              this);
    price_->setObjectName(QStringLiteral("price"));
    price_->setAlignment(Qt::AlignRight);
    limit_ = PlainText::label(QString(), tabular(BrandFont::body(11)), Brand::inkSoft, this);
    limit_->setObjectName(QStringLiteral("limit"));
    limit_->setAlignment(Qt::AlignRight);
    numbers->addWidget(price_);
    numbers->addWidget(limit_);
    row->addLayout(numbers);
}

void PortoRow::setLine(const PortoLine& line) {
    line_ = line;
    PlainText::setText(badge_, line.key.value_or(QStringLiteral("·")));
    PlainText::setColor(badge_, line.isOn ? Brand::honeyInk : Brand::inkSoft);
    const QFont nameFont = BrandFont::body(14, line.isOn ? QFont::DemiBold : QFont::Medium);
    if (name_->font() != nameFont) name_->setFont(nameFont);
    PlainText::setText(name_, line.product.shortName());

    // Under the name: whether the product carries the weight, else its carrier.
    QString fit = line.product.provider;
    QFont fitFont = BrandFont::body(11);
    QColor fitColor = Brand::inkSoft;
    if (line.fit == WeightFit::fits) {
        fit = QStringLiteral("passt zum Gewicht");
        fitFont = BrandFont::body(11, QFont::Medium);
        fitColor = Brand::ok;
    } else if (line.fit == WeightFit::tooHeavy) {
        fit = QStringLiteral("zu leicht");
        fitFont = BrandFont::body(11, QFont::Medium);
        fitColor = Brand::alert;
    }
    if (fit_->font() != fitFont) fit_->setFont(fitFont);
    PlainText::setColor(fit_, fitColor);
    PlainText::setText(fit_, fit);
    fit_->setVisible(!fit.isEmpty());

    const auto euros = line.product.price();
    PlainText::setText(price_, euros ? price(*euros) : QString());
    price_->setVisible(euros.has_value());
    const auto grams = line.product.maxGrams();
    PlainText::setText(limit_, grams ? QStringLiteral("bis %1 g").arg(*grams) : QString());
    limit_->setVisible(grams.has_value());
    update();
}

QString PortoRow::price(double euros) {
    return Format::fixed2(euros).replace(u'.', u',') + QStringLiteral(" €");
}

void PortoRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.setPen(Qt::NoPen);
    if (line_.isOn) {
        painter.setBrush(Brand::withOpacity(Brand::honeyTint, 0.5));
        painter.drawRoundedRect(box, 9, 9);
    } else if (hover_->hovering()) {
        painter.setBrush(Brand::withOpacity(Brand::ivory, 0.45));
        painter.drawRoundedRect(box, 9, 9);
    }
    // The badge's square.
    const QRectF badge = QRectF(badge_->geometry());
    painter.setBrush(line_.isOn ? Brand::honeyTint : Brand::withOpacity(Brand::ivory, 0.8));
    painter.drawRoundedRect(badge, 5, 5);
    if (line_.isOn) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Brand::honey, 1.5));
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 8.25, 8.25);
    }
    if (hasFocus()) {
        KeyFocus::paintMark(painter, box, 9);
    }
}

// --- PortoBlock -------------------------------------------------------------------------

PortoBlock::PortoBlock(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("portoBlock"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    caption_ = new Caption(QString(), this);
    caption_->setObjectName(QStringLiteral("portoCaption"));
    column->addWidget(caption_);
    column->addWidget(new EnvelopeRow(store_, this));
    paid_ = PlainText::label(QStringLiteral("Label ist bezahlt – Nachdruck kostet nichts."),
                             BrandFont::body(14), Brand::inkSoft, this);
    paid_->setObjectName(QStringLiteral("paid"));
    paid_->setWordWrap(true);
    column->addWidget(paid_);

    rowBox_ = new QWidget(this);
    rowLayout_ = new QVBoxLayout(rowBox_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(4);
    column->addWidget(rowBox_);
    more_ = new BrandButton(QString(), QuietButtonStyle(13), this);
    more_->setObjectName(QStringLiteral("moreProducts"));
    column->addWidget(more_, 0, Qt::AlignLeft);
    warningText_ = PlainText::label(QString(), BrandFont::body(13, QFont::Medium), Brand::alert);
    warningText_->setObjectName(QStringLiteral("warningText"));
    warningText_->setWordWrap(true);
    warning_ = new Quote(Brand::alert, warningText_, this);
    warning_->setObjectName(QStringLiteral("warning"));
    column->addWidget(warning_);
    note_ = PlainText::label(QString(), BrandFont::body(12), Brand::inkSoft, this);
    note_->setObjectName(QStringLiteral("presetNote"));
    note_->setWordWrap(true);
    column->addWidget(note_);
    // As tall as the wrapped texts need at the column's width, which is more than the height
    // they need at their natural width: capped there, the rows would be squeezed (prices and
    // limits losing their descenders). The column's stretch below takes what is left over.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    connect(more_, &QAbstractButton::clicked, this, &PortoBlock::toggleShowAll);
    new StoreFollower(store_, this, parcelChanges, [this] { sync(); });
    sync();
}

void PortoBlock::toggleShowAll() {
    const bool byKeyboard = more_->hasFocus();
    const qsizetype shownBefore = rows_.size();
    showAll_ = !showAll_;
    sync();
    // Unfolded from the keyboard, the focus steps onto the first row that came, so Tab walks
    // on through the new rows before it reaches the button below them.
    if (byKeyboard && showAll_ && rows_.size() > shownBefore) {
        rows_[shownBefore]->setFocus(Qt::TabFocusReason);
    }
}

void PortoBlock::pick(const QString& productId) {
    // The click hand-picks this product for the parcel, replacing an earlier pick.
    QHash<qint64, QString> chosen = store_.chosen();
    chosen.insert(order_.id, productId);
    store_.setChosen(chosen);
}

void PortoBlock::sync() {
    if (std::optional<Order> current = store_.current()) {
        // Another parcel starts with the shortlist folded.
        if (current->id != order_.id) showAll_ = false;
        order_ = std::move(*current);
    }
    const bool domestic = order_.country.isEmpty() || order_.country == QStringLiteral("DE");
    caption_->setCaption(domestic ? QStringLiteral("Porto") : QStringLiteral("Porto · Ausland"));

    const bool printed = store_.printed().contains(order_.id);
    paid_->setVisible(printed);
    if (printed) {
        // Says what Return does with the paid label.
        PlainText::setText(paid_,
                           ParcelFacts::reprintsHere(store_, order_.id)
                               ? QStringLiteral("Label ist bezahlt – Nachdruck kostet nichts.")
                           : ParcelFacts::printInBillbee(store_, order_.id)
                               ? QStringLiteral("Label ist bezahlt – bitte in Billbee drucken.")
                               : QStringLiteral("Label ist bezahlt, aber hier nicht gespeichert – "
                                                "bitte in Billbee prüfen."));
    }
    const std::optional<ShippingProduct> selected =
        printed ? std::nullopt : store_.selectedProduct(order_);
    const Store::Shortlist list = printed ? Store::Shortlist{} : store_.shortlist(order_);

    QList<PortoLine> lines;
    const auto add = [&](const ShippingProduct& product, std::optional<QString> key) {
        lines.append({product, std::move(key), selected && selected->id == product.id,
                      weightFit(store_, order_, product)});
    };
    for (int p = 0; p < list.top.size(); ++p) {
        add(list.top[p], p < 9 ? std::optional(QString::number(p + 1)) : std::nullopt);
    }
    if (showAll_) {
        for (const ShippingProduct& product : list.rest) {
            add(product, std::nullopt);
        }
    }
    syncRows(lines);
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

void PortoBlock::syncRows(const QList<PortoLine>& lines) {
    // A focused row keeps the focus on its product when the list reorders (a product picked
    // from the unfolded rest moves up among the numbered ones).
    QString focusedProduct;
    for (const PortoRow* row : std::as_const(rows_)) {
        if (row->hasFocus()) focusedProduct = row->product().id;
    }
    // The rows stay and show the new lines; only a longer or shorter list adds or drops rows
    // at the end (they take no focus).
    while (rows_.size() > lines.size()) {
        PortoRow* row = rows_.takeLast();
        rowLayout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    while (rows_.size() < lines.size()) {
        auto* row = new PortoRow(rowBox_);
        connect(row, &QAbstractButton::clicked, this, [this, row] { pick(row->product().id); });
        rowLayout_->addWidget(row);
        rows_.append(row);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        rows_[i]->setLine(lines[i]);
    }
    if (focusedProduct.isEmpty()) return;
    for (PortoRow* row : std::as_const(rows_)) {
        if (row->product().id == focusedProduct) {
            if (!row->hasFocus()) row->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
