#include "ui/main/MissingItemData.h"

#include "model/Packaging.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/common/TypedFigure.h"
#include "ui/main/EditingFocus.h"
#include "ui/main/OrMessage.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

// --- DataField --------------------------------------------------------------------------

DataField::DataField(Store& store, const QString& unit, bool billbee, Save save, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , storeAlive_(&store)
    , saveAction_(std::move(save))
    , unit_(unit) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    column->addLayout(row);
    entry_ = new QLineEdit(this);
    entry_->setObjectName(QStringLiteral("entry"));
    entry_->setPlaceholderText(QStringLiteral("0"));
    BrandFieldStyle::apply(entry_);
    entry_->setFixedWidth(64);
    // A click or Tab puts the cursor here; the window never starts in it, and focus leaving a
    // control that goes away returns to the window (the packing table sees to both).
    entry_->setFocusPolicy(Qt::StrongFocus);
    entry_->installEventFilter(this);
    row->addWidget(entry_);
    row->addWidget(PlainText::label(unit, font(), Brand::inkSoft, this));
    save_ = new BrandButton(QStringLiteral("Speichern"), QuietButtonStyle(12), this);
    save_->setObjectName(QStringLiteral("save"));
    row->addWidget(save_);
    connect(save_, &QAbstractButton::clicked, this, [this] { commit(false); });
    if (billbee) {
        billbee_ = new BrandButton(QStringLiteral("Auch in Billbee"), QuietButtonStyle(12), this);
        billbee_->setObjectName(QStringLiteral("alsoBillbee"));
        row->addWidget(billbee_);
        connect(billbee_, &QAbstractButton::clicked, this, [this] { commit(true); });
    }
    row->addStretch(1);
    hint_ = PlainText::label(QString(), BrandFont::body(12, QFont::Medium), Brand::honeyInk, this);
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->setWordWrap(true);
    hint_->hide();
    column->addWidget(hint_);
    connect(entry_, &QLineEdit::textChanged, this, &DataField::syncButtons);
    connect(entry_, &QLineEdit::textEdited, hint_, &QWidget::hide);
    connect(entry_, &QLineEdit::returnPressed, this, [this] { commit(false); });
    syncButtons();
}

DataField::~DataField() {
    // An entry that goes away with the focus gives the editing flag back.
    if (entry_->hasFocus() && storeAlive_) {
        storeAlive_->setEditing(false);
    }
}

namespace {

TypedFigure::Kind kindOf(const QString& unit) {
    return unit == u"g" ? TypedFigure::Kind::grams : TypedFigure::Kind::length;
}

} // namespace

std::optional<double> DataField::parse(const QString& text, const QString& unit) {
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) {
        return std::nullopt;
    }
    return TypedFigure::read(text, kindOf(unit), unit);
}

void DataField::syncButtons() {
    const bool valid = parse(entry_->text(), unit_).has_value();
    save_->setEnabled(valid);
    if (billbee_) billbee_->setEnabled(valid);
}

void DataField::clear() {
    entry_->clear();
    hint_->hide();
}

void DataField::showRefusal() {
    if (entry_->text().isEmpty() || parse(entry_->text(), unit_)) return;
    PlainText::setText(hint_, TypedFigure::refusal(entry_->text(), kindOf(unit_), unit_));
    hint_->show();
}

void DataField::commit(bool toBillbee) {
    const std::optional<double> value = parse(entry_->text(), unit_);
    if (!value) {
        showRefusal();
        return;
    }
    if (entry_->hasFocus()) {
        EditingFocus::toNeutral(this);
    }
    // The action may remove this row (the value is no longer missing); the entry is emptied
    // first.
    const Save action = saveAction_;
    entry_->clear();
    action(*value, toBillbee);
}

bool DataField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == entry_) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // Escape gives up what was typed and leaves the field.
            clear();
            EditingFocus::toNeutral(this);
            return true;
        }
        if (event->type() == QEvent::FocusIn) {
            store_.setEditing(true);
        } else if (event->type() == QEvent::FocusOut) {
            showRefusal();
            // Focus going on into another open editor keeps the flag on.
            if (!EditingFocus::insideOpenEditor(QApplication::focusWidget())) {
                store_.setEditing(false);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- MissingItemData --------------------------------------------------------------------

namespace {

QList<OrderItem> uniqueArticles(const Order& order) {
    QList<OrderItem> unique;
    QSet<QString> seen;
    for (const OrderItem& item : order.items) {
        if (item.sku.isEmpty() || seen.contains(item.sku)) continue;
        seen.insert(item.sku);
        unique.append(item);
    }
    return unique;
}

} // namespace

QList<OrderItem> MissingItemData::missingWeights(const Store& store, const Order& order) {
    QList<OrderItem> missing;
    if (store.contentGrams(order)) return missing;
    for (const OrderItem& item : uniqueArticles(order)) {
        const bool fromBillbee = item.grams && *item.grams > 0;
        const auto own = store.itemData().find(item.sku);
        const bool ownWeight = own != store.itemData().end() && own->grams.has_value();
        if (!fromBillbee && !ownWeight) missing.append(item);
    }
    return missing;
}

QList<OrderItem> MissingItemData::missingHeights(const Store& store, const Order& order) {
    QList<OrderItem> missing;
    bool letter = false;
    for (const ShippingProduct& product : store.candidates(order)) {
        letter = letter || product.maxDims().has_value();
    }
    if (!letter) return missing;
    for (const OrderItem& item : uniqueArticles(order)) {
        if (!store.heightCm(item)) missing.append(item);
    }
    return missing;
}

MissingItemData::MissingItemData(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("missingItemData"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(10, 10, 10, 10);
    column_->setSpacing(6);
    heightNote_ = PlainText::label(
        QStringLiteral("Maße lassen sich über die Schnittstelle nicht in Billbee speichern. "
                       "Trägst du sie dort im Artikel nach, gilt ab dann der Billbee-Wert."),
        BrandFont::body(12), Brand::inkSoft, this);
    heightNote_->setObjectName(QStringLiteral("heightNote"));
    heightNote_->setWordWrap(true);
    column_->addWidget(heightNote_);
    // The result of a weight save heads the panel, where it is brought into view: below a
    // tall panel it would go unseen.
    messageLabel_ = PlainText::label(QString(), BrandFont::body(12), Brand::honeyInk, this);
    messageLabel_->setObjectName(QStringLiteral("saveMessage"));
    messageLabel_->setWordWrap(true);
    column_->insertWidget(0, messageLabel_);
    setFont(BrandFont::body(12));

    new StoreFollower(
        store_, this, parcelChanges, [this] { sync(); }, StoreFollower::Visibility::parent);
    connect(&store_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::lengthUnit.name) {
            // The unit beside the height entries changed: those rows are made again.
            for (auto row = rows_.begin(); row != rows_.end();) {
                if (row->weight) {
                    ++row;
                    continue;
                }
                column_->removeWidget(row->widget);
                row->widget->hide();
                row->widget->deleteLater();
                row = rows_.erase(row);
            }
            sync();
        }
    });
    sync();
}

QString MissingItemData::rowText(const OrderItem& item, bool weight) {
    return item.sku + (weight ? QStringLiteral(": Gewicht fehlt") : QStringLiteral(": Höhe fehlt"));
}

bool MissingItemData::offersBillbee(const OrderItem& item, bool weight) const {
    return weight && item.productId.has_value() && !store_.demo();
}

MissingItemData::Row MissingItemData::makeRow(const OrderItem& item, bool weight) {
    Row made;
    made.item = std::make_shared<OrderItem>(item);
    made.weight = weight;
    made.billbee = offersBillbee(item, weight);
    // The text above its entry: beside it, the entry and its two buttons would not fit the
    // width of the decision column.
    made.widget = new QWidget(this);
    auto* row = new QVBoxLayout(made.widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    made.label =
        PlainText::label(rowText(item, weight), BrandFont::body(12), Brand::ink, made.widget);
    made.label->setWordWrap(true);
    row->addWidget(made.label);
    const std::shared_ptr<OrderItem> shown = made.item;
    if (weight) {
        made.field = new DataField(
            store_, QStringLiteral("g"), made.billbee,
            [this, shown](double grams, bool toBillbee) { saveWeight(*shown, grams, toBillbee); },
            made.widget);
    } else {
        made.field = new DataField(
            store_, Length::unit(store_.settings().get(SettingsKeys::lengthUnit)), false,
            [this, shown](double cm, bool) { saveHeight(*shown, cm); }, made.widget);
    }
    row->addWidget(made.field);
    return made;
}

void MissingItemData::sync() {
    // Rows that lost their article, for the articles that have no row yet to take over.
    QList<Row> spare;
    if (std::optional<Order> current = store_.current()) {
        if (current->id != order_.id) {
            // What was typed or said for the parcel before stays with it; its rows wait for
            // the next parcel's articles.
            for (const Row& row : std::as_const(rows_)) {
                row.field->clear();
            }
            spare += std::exchange(rows_, {});
            message_.clear();
        }
        order_ = std::move(*current);
    }
    const QList<OrderItem> weights = missingWeights(store_, order_);
    const QList<OrderItem> heights = missingHeights(store_, order_);
    QList<std::pair<QString, std::pair<OrderItem, bool>>> wanted;
    for (const OrderItem& item : weights) {
        wanted.append({QStringLiteral("grams:") + item.sku, {item, true}});
    }
    for (const OrderItem& item : heights) {
        wanted.append({QStringLiteral("height:") + item.sku, {item, false}});
    }

    // Rows whose article is still missing keep their widgets (and a field's focus and text).
    QList<Row> kept;
    for (const Row& row : std::as_const(rows_)) {
        const bool stays = std::any_of(wanted.cbegin(), wanted.cend(), [&](const auto& w) {
            return w.first == row.key && w.second.first.productId == row.item->productId;
        });
        if (stays)
            kept.append(row);
        else
            spare.append(row);
    }
    QList<Row> next;
    // The lambdas name what they take of the bindings: clang before 16 cannot capture a
    // structured binding itself.
    for (const auto& [key, want] : std::as_const(wanted)) {
        const auto& [item, weight] = want;
        const auto found =
            std::find_if(kept.cbegin(), kept.cend(),
                         [&wantedKey = key](const Row& r) { return r.key == wantedKey; });
        if (found != kept.cend()) {
            next.append(*found);
            continue;
        }
        // A spare row of the same kind takes the article; else one is made.
        const bool billbee = offersBillbee(item, weight);
        const auto reused = std::find_if(
            spare.cbegin(), spare.cend(), [&wantedWeight = weight, billbee](const Row& r) {
                return r.weight == wantedWeight && r.billbee == billbee;
            });
        Row row;
        if (reused != spare.cend()) {
            row = *reused;
            spare.erase(reused);
            *row.item = item;
            PlainText::setText(row.label, rowText(item, weight));
        } else {
            row = makeRow(item, weight);
        }
        row.key = key;
        // Named by its row's key ("grams:<sku>", "height:<sku>").
        row.field->setObjectName(key);
        next.append(row);
    }
    for (const Row& row : std::as_const(spare)) {
        column_->removeWidget(row.widget);
        row.widget->hide();
        row.widget->deleteLater();
    }

    // Re-placed only when the sequence changed.
    bool same = next.size() == rows_.size();
    for (qsizetype i = 0; same && i < next.size(); ++i) {
        same = next[i].widget == rows_[i].widget;
    }
    if (!same) {
        for (const Row& row : std::as_const(next)) {
            column_->removeWidget(row.widget);
        }
        for (qsizetype i = 0; i < next.size(); ++i) {
            column_->insertWidget(static_cast<int>(i) + 1, next[i].widget);
            next[i].widget->show();
        }
    }
    rows_ = std::move(next);
    heightNote_->setVisible(!heights.isEmpty());
    PlainText::setText(messageLabel_, message_);
    messageLabel_->setVisible(!message_.isEmpty());
    setVisible(!wanted.isEmpty());
}

void MissingItemData::saveWeight(const OrderItem& item, double grams, bool toBillbee) {
    // The panel may be gone by the answer, or show another parcel (nothing missing any more
    // is the same panel and shows the message).
    QCoro::connect(orMessage(store_.saveGrams(grams, item, toBillbee),
                             QStringLiteral("Das Gewicht konnte nicht gespeichert werden.")),
                   this, [this, toBillbee, parcel = order_.id](std::optional<QString> failure) {
                       if (order_.id != parcel) return;
                       message_ = failure.value_or(
                           toBillbee ? QStringLiteral("Gewicht in Billbee gespeichert.")
                                     : QString());
                       sync();
                       if (!message_.isEmpty()) showMessage();
                   });
}

void MissingItemData::showMessage() {
    // Once the column has laid out the message, the column scrolls to it.
    QTimer::singleShot(0, messageLabel_, [this] {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(messageLabel_, 0, 20);
                return;
            }
        }
    });
}

void MissingItemData::saveHeight(const OrderItem& item, double cm) {
    store_.setItemData(item.sku, [cm](ItemData& data) { data.heightCm = cm; });
}

void MissingItemData::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::withOpacity(Brand::alertBg, 0.5));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
