#include "ui/settings/ItemDataPane.h"

#include "model/Packaging.h"
#include "model/Text.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "ui/common/Lines.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/settings/CmField.h"
#include "ui/settings/KeyedRows.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/Pill.h"

#include <QApplication>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace {

constexpr int itemWeightWidth = 150;
constexpr int heightWidth = 130;
constexpr int itemRowUnbuiltHeight = 51;

// A cell of a fixed width whose content lines up at its leading edge.
QWidget* cell(int width, QHBoxLayout** row) {
    auto* box = new QWidget;
    box->setFixedWidth(width);
    *row = new QHBoxLayout(box);
    (*row)->setContentsMargins(0, 0, 0, 0);
    (*row)->setSpacing(6);
    return box;
}

// The service's value: its text and the "Billbee" badge.
QWidget* serviceValue(QLabel** text) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    *text = PlainText::label(QString(), BrandFont::body(13), Brand::ink, box);
    row->addWidget(*text);
    row->addWidget(new Pill(QStringLiteral("Billbee"), Brand::ivory, Brand::inkSoft, 10,
                            QFont::DemiBold, box));
    row->addStretch(1);
    return box;
}

QLabel* unitText(const QString& text, QWidget* parent) {
    return PlainText::label(text, BrandFont::body(13), Brand::inkSoft, parent);
}

// The service's weight of an order line: present and above 0.
std::optional<double> serviceGrams(const std::optional<OrderItem>& item) {
    if (!item || !item->grams || !(*item->grams > 0)) return std::nullopt;
    return item->grams;
}

// Stores the weight and sends it to the service; the message that says how it went.
QCoro::Task<QString> pushed(Store* store, double grams, OrderItem item) {
    const QString sku = item.sku;
    std::optional<QString> refusal;
    try {
        refusal = co_await store->saveGrams(grams, std::move(item), true);
    } catch (...) {
        refusal = QStringLiteral("Das Gewicht konnte nicht gesendet werden.");
    }
    co_return refusal.value_or(sku + QStringLiteral(": ") +
                               QString::number(static_cast<qint64>(std::round(grams))) +
                               QStringLiteral(" g in Billbee gespeichert."));
}

} // namespace

ItemDataRow::ItemDataRow(Store& store, QString sku, Lookup firstLine, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , sku_(std::move(sku))
    , firstLine_(std::move(firstLine)) {
    setObjectName(sku_);
    // The height of a made row, so that the list is as long before the rows are made.
    setMinimumHeight(itemRowUnbuiltHeight);
}

void ItemDataRow::paintEvent(QPaintEvent*) {
    // A row is painted only where it shows: it makes its controls on the next turn.
    if (built_ || buildAsked_) return;
    buildAsked_ = true;
    QTimer::singleShot(0, this, [this] { make(); });
}

void ItemDataRow::make() {
    if (built_) return;
    built_ = true;
    build();
    setMinimumHeight(0);
    item_ = firstLine_(sku_);
    refresh();
}

void ItemDataRow::build() {
    Settings& settings = store_.settings();
    QHBoxLayout* row = listRowLayout(this);

    auto* title = new QVBoxLayout;
    title->setSpacing(2);
    QLabel* skuLabel =
        PlainText::label(sku_, BrandFont::body(13, QFont::DemiBold), Brand::ink, this);
    PlainText::makeSelectable(skuLabel);
    title->addWidget(skuLabel);
    name_ = new ElidedLabel(QString(), BrandFont::body(12), Brand::inkSoft, this);
    name_->setObjectName(QStringLiteral("name"));
    PlainText::makeSelectable(name_);
    title->addWidget(name_);
    hint_ = PlainText::label(QString(), BrandFont::body(12, QFont::Medium), Brand::honeyInk, this);
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->hide();
    title->addWidget(hint_);
    row->addLayout(title, 1);

    auto own = [this](std::optional<double> ItemData::*member) -> CmField::Binding {
        return {[this, member] {
                    const auto it = store_.itemData().constFind(sku_);
                    return it == store_.itemData().constEnd() ? std::nullopt : (*it).*member;
                },
                [this, member](std::optional<double> value) {
                    store_.setItemData(sku_, [&](ItemData& d) { d.*member = value; });
                }};
    };

    QHBoxLayout* weightRow = nullptr;
    row->addWidget(cell(itemWeightWidth, &weightRow));
    serviceWeightBox_ = serviceValue(&serviceWeight_);
    weightRow->addWidget(serviceWeightBox_);
    ownWeightBox_ = new QWidget;
    auto* ownWeight = new QHBoxLayout(ownWeightBox_);
    ownWeight->setContentsMargins(0, 0, 0, 0);
    ownWeight->setSpacing(6);
    weight_ =
        new CmField(own(&ItemData::grams), QStringLiteral("fehlt"), CmField::Kind::grams, settings);
    ownWeight->addWidget(weight_);
    ownWeight->addWidget(unitText(QStringLiteral("g"), ownWeightBox_));
    push_ = rowSymbolButton(QStringLiteral("arrow.up.circle"),
                            QStringLiteral("Gewicht auch in Billbee speichern"));
    ownWeight->addWidget(push_);
    ownWeight->addStretch(1);
    weightRow->addWidget(ownWeightBox_);

    QHBoxLayout* heightRow = nullptr;
    row->addWidget(cell(heightWidth, &heightRow));
    serviceHeightBox_ = serviceValue(&serviceHeight_);
    heightRow->addWidget(serviceHeightBox_);
    ownHeightBox_ = new QWidget;
    auto* ownHeight = new QHBoxLayout(ownHeightBox_);
    ownHeight->setContentsMargins(0, 0, 0, 0);
    ownHeight->setSpacing(6);
    height_ = new CmField(own(&ItemData::heightCm), QStringLiteral("fehlt"), CmField::Kind::length,
                          settings);
    ownHeight->addWidget(height_);
    heightUnit_ = unitText(QString(), ownHeightBox_);
    ownHeight->addWidget(heightUnit_);
    ownHeight->addStretch(1);
    heightRow->addWidget(ownHeightBox_);

    remove_ = rowSymbolButton(QStringLiteral("trash"), QStringLiteral("Ergänzte Werte entfernen"));
    QSizePolicy keepPlace = remove_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    remove_->setSizePolicy(keepPlace);
    serviceWeight_->setObjectName(QStringLiteral("serviceWeight"));
    serviceHeight_->setObjectName(QStringLiteral("serviceHeight"));
    weight_->setObjectName(QStringLiteral("weight"));
    height_->setObjectName(QStringLiteral("height"));
    heightUnit_->setObjectName(QStringLiteral("heightUnit"));
    push_->setObjectName(QStringLiteral("push"));
    remove_->setObjectName(QStringLiteral("remove"));
    row->addWidget(remove_);

    for (CmField* field : {weight_, height_}) {
        connect(field, &CmField::refused, this, [this](const QString& why) {
            PlainText::setText(hint_, why);
            hint_->show();
        });
        connect(field, &QLineEdit::textEdited, hint_, &QWidget::hide);
    }
    connect(push_, &QAbstractButton::clicked, this, [this] {
        const auto it = store_.itemData().constFind(sku_);
        if (item_ && it != store_.itemData().constEnd() && it->grams)
            emit pushRequested(*it->grams, *item_);
    });
    connect(remove_, &QAbstractButton::clicked, this,
            [this] { store_.setItemData(sku_, [](ItemData& d) { d = ItemData{}; }); });
}

void ItemDataRow::sync(const std::optional<OrderItem>& item) {
    item_ = item;
    if (built_) refresh();
}

void ItemDataRow::refresh() {
    const std::optional<OrderItem>& item = item_;
    // The unit a height is shown and typed in, whatever else the setting may hold.
    const QString unit = Length::unit(store_.settings().text(SettingsKeys::lengthUnit));
    PlainText::setText(name_, item ? item->head() : QStringLiteral("gerade nicht bestellt"));

    const auto own = store_.itemData().constFind(sku_);
    const bool hasOwn = own != store_.itemData().constEnd();
    const std::optional<double> grams = serviceGrams(item);
    serviceWeightBox_->setVisible(grams.has_value());
    ownWeightBox_->setVisible(!grams);
    if (grams) PlainText::setText(serviceWeight_, Format::g(*grams).replace(u'.', u',') + " g");
    weight_->sync();
    push_->setVisible(!grams && hasOwn && own->grams && item && item->productId && !store_.demo());

    // A height the seller did not enter (the service's, or the demo's own data) is shown, not
    // offered for typing; the service's wins over the seller's, as the postage takes it.
    const bool ownHeight = hasOwn && own->heightCm.has_value();
    const std::optional<double> height = item && (store_.heightFromBillbee(*item) || !ownHeight)
                                             ? store_.heightCm(*item)
                                             : std::nullopt;
    serviceHeightBox_->setVisible(height.has_value());
    ownHeightBox_->setVisible(!height);
    if (height)
        PlainText::setText(serviceHeight_,
                           CmField::format(height, CmField::Kind::length, unit) + u' ' + unit);
    height_->sync();
    PlainText::setText(heightUnit_, unit);
    // The button goes once it removed the own values: the focus it had moves to the row's
    // first field, where the seller enters them anew, not on to the next row or the sidebar.
    if (!hasOwn && remove_->hasFocus()) {
        CmField* field = ownWeightBox_->isVisibleTo(this)   ? weight_
                         : ownHeightBox_->isVisibleTo(this) ? height_
                                                            : nullptr;
        if (field) field->setFocus(Qt::TabFocusReason);
    }
    remove_->setVisible(hasOwn);
    remove_->setEnabled(hasOwn);
}

ItemDataPane::ItemDataPane(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    message_ =
        PlainText::label(QString(), BrandFont::body(13, QFont::Medium), Brand::honeyInk, this);
    message_->setWordWrap(true);
    message_->hide();
    message_->setObjectName(QStringLiteral("message"));
    column->addWidget(message_);

    card_ = new SettingsCard(
        QString(),
        QStringLiteral("Gewicht lässt sich mit dem Pfeil auch in Billbee speichern. Maße nimmt die "
                       "Billbee-Schnittstelle nicht an – die trägst du in Billbee im Artikel ein. "
                       "Der Papierkorb entfernt, was hier ergänzt wurde."),
        this);
    empty_ =
        cardNote(QStringLiteral("Sobald Bestellungen geladen sind, stehen ihre Artikel hier."));
    empty_->setObjectName(QStringLiteral("empty"));
    card_->setObjectName(QStringLiteral("card"));
    card_->addRow(empty_);
    header_ = new ListHeader({{QStringLiteral("Artikel"), 0},
                              {QStringLiteral("Gewicht"), itemWeightWidth},
                              {QStringLiteral("Höhe"), heightWidth},
                              {QString(), 28}});
    header_->setObjectName(QStringLiteral("header"));
    card_->addRow(header_);
    auto* rowsBox = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    card_->addRow(rowsBox);
    column->addWidget(card_);

    // Only what the pane shows, the orders with their products and the own data, and only
    // while it is the pane on screen.
    new StoreFollower(store_, this, Store::Change::orders | Store::Change::itemData,
                      [this] { sync(); });
    connect(&store_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::lengthUnit) sync();
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Losing the window's activation is not leaving the row: the focus comes back to it.
        if (held_.isEmpty() || !now) return;
        if (ItemDataRow* row = rows_.value(held_); row && row->isAncestorOf(now)) return;
        sync();
    });
    sync();
}

QString ItemDataPane::focusedSku() const {
    const QWidget* focus = window()->focusWidget();
    for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it)
        if (it.value()->isAncestorOf(focus)) return it.key();
    return QString();
}

std::optional<OrderItem> ItemDataPane::firstLine(const QString& sku) const {
    for (const Order& order : store_.orders())
        for (const OrderItem& item : order.items)
            if (item.sku == sku) return item;
    return std::nullopt;
}

void ItemDataPane::sync() {
    // A row's sync can move the focus (its remove button hides), and the focus change asks for
    // a sync: that one runs after this, never inside it, where it would swap the rows under
    // the loop.
    if (syncing_) {
        syncAgain_ = true;
        return;
    }
    syncing_ = true;
    syncOnce();
    syncing_ = false;
    if (std::exchange(syncAgain_, false)) sync();
}

void ItemDataPane::syncOnce() {
    // The first order line of each SKU, then the SKUs only the own data knows.
    QHash<QString, const OrderItem*> items;
    QStringList met;
    for (const Order& order : store_.orders())
        for (const OrderItem& item : order.items) {
            if (item.sku.isEmpty() || items.contains(item.sku)) continue;
            items.insert(item.sku, &item);
            met.append(item.sku);
        }
    for (auto it = store_.itemData().constBegin(); it != store_.itemData().constEnd(); ++it)
        if (!items.contains(it.key())) met.append(it.key());
    held_ = focusedSku();
    if (held_.isEmpty() || met.contains(held_))
        held_.clear();
    else
        met.append(held_);
    // The rows shown, the held one too: the title counts what the seller sees.
    const qsizetype total = met.size();

    if (met != met_) {
        met_ = met;
        QStringList order = met;
        Text::sortNatural(order);
        if (order != order_) {
            placeKeyedRows(rowsLayout_, rows_, order, [this](const QString& sku) {
                auto* row = new ItemDataRow(
                    store_, sku, [this](const QString& wanted) { return firstLine(wanted); });
                connect(row, &ItemDataRow::pushRequested, this,
                        [this](double grams, OrderItem item) { push(grams, std::move(item)); });
                return row;
            });
            order_ = order;
        }
    }

    int incomplete = 0;
    for (const QString& sku : std::as_const(order_)) {
        const OrderItem* item = items.value(sku);
        // Rows not made yet look their line up when they are made.
        ItemDataRow* row = rows_.value(sku);
        if (row->isBuilt()) row->sync(item ? std::optional<OrderItem>(*item) : std::nullopt);
        if (!item) continue;
        const auto own = store_.itemData().constFind(sku);
        const bool weightKnown = (item->grams && *item->grams > 0) ||
                                 (own != store_.itemData().constEnd() && own->grams.has_value());
        if (!weightKnown || !store_.heightCm(*item)) ++incomplete;
    }
    const QString summary =
        total == 0       ? QStringLiteral("Keine Artikel")
        : incomplete > 0 ? QString::number(incomplete) + QStringLiteral(" von ") +
                               QString::number(total) + QStringLiteral(" Artikeln unvollständig")
                         : QStringLiteral("Alle ") + QString::number(total) +
                               QStringLiteral(" Artikel vollständig");
    card_->setTitle(summary);
    empty_->setVisible(total == 0);
    header_->setVisible(total > 0);
}

void ItemDataPane::push(double grams, OrderItem item) {
    // The push runs to its end when the pane is left meanwhile: the weight is stored and
    // sent all the same, only its message has nowhere to go.
    QCoro::connect(pushed(&store_, grams, std::move(item)), this, [this](const QString& text) {
        PlainText::setText(message_, text);
        message_->show();
    });
}
