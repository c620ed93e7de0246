/*
 * Lists the learned article combinations with their shipping product and packaging, lets the
 * seller change or forget them and takes back the last forgetting. RulesPane::sync() joins the
 * keys of the store's rules and envelopes, keeps a RuleRow for each, hands the rows one shared set
 * of choices and ends in filter(), which hides what the search does not match. A row starts
 * without controls: its first paint asks for make(), which builds them and fills them from the
 * choices left by sync(). Picked values go straight to the store under the row's key, while
 * forgetting goes through the pane, which keeps the old values for undo().
 */
#include "ui/settings/RulesPane.h"

#include "model/Text.h"
#include "store/Store.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/Lines.h"
#include "ui/common/Panels.h"
#include "ui/common/Picker.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/settings/KeyedRows.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/Hover.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Used for the pickers of the rows and for the titles of the header alike, so that the columns
// stay in line.
constexpr int productWidth = 220;
constexpr int packagingWidth = 120;
// From this many combinations on the list can be searched.
constexpr qsizetype searchFrom = 7;
// Has to be close to the height of a row with controls; otherwise the list would change its
// length, and the scroll position would shift, as rows are made.
constexpr int ruleRowUnbuiltHeight = 49;
// From this many rows coming or going at once the list is hidden meanwhile.
constexpr qsizetype batchFrom = 20;

// A label of at most two wrapped lines.
QLabel* twoLines(const QFont& font, QColor color, QWidget* parent) {
    // Wrapped text can ask for any height, so the maximum cuts it off after two line spacings: a
    // font with a spacing of 16 pixels gives a label of at most 32.
    QLabel* label = PlainText::label(QString(), font, color, parent);
    label->setWordWrap(true);
    label->setMaximumHeight(2 * QFontMetrics(font).lineSpacing());
    PlainText::makeSelectable(label);
    return label;
}

} // namespace

RuleRow::RuleRow(Store& store, QString key, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , key_(std::move(key))
    , hover_(Hover::attach(this)) {
    // Reads the member, because the parameter was moved from in the initialiser list.
    setObjectName(key_);
    setCursor(Qt::ArrowCursor);
    // The height of a made row, so that the list is as long before the rows are made.
    setMinimumHeight(ruleRowUnbuiltHeight);
}

// May run before or after the first sync(). If the choices are already there, the controls are
// filled at once; if not, the next sync() sees built_ and fills them. The minimum height is lifted
// only after build(), when the layout in content_ can tell the real height.
void RuleRow::make() {
    if (built_) return;
    built_ = true;
    build();
    setMinimumHeight(0);
    if (choices_) refresh();
}

void RuleRow::build() {
    // The controls sit in a child with its own layout, and the row itself has none. It therefore
    // passes on geometry, size hints and layout requests by hand in the overrides below, which
    // lets it remember measured heights.
    content_ = new QWidget(this);
    content_->setGeometry(rect());
    QHBoxLayout* row = listRowLayout(content_);

    auto* articles = new QVBoxLayout;
    articles->setSpacing(2);
    names_ = twoLines(BrandFont::body(13, QFont::Medium), Brand::ink, this);
    keyText_ = twoLines(BrandFont::body(12), Brand::inkSoft, this);
    names_->setObjectName(QStringLiteral("names"));
    keyText_->setObjectName(QStringLiteral("key"));
    articles->addWidget(names_);
    articles->addWidget(keyText_);
    row->addLayout(articles, 1);

    product_ = new Picker(this);
    product_->setObjectName(QStringLiteral("product"));
    settingsControl(product_, productWidth);
    product_->setAccessibleName(QStringLiteral("Versandprodukt"));
    product_->setToolTip(QStringLiteral("Welches Versandprodukt Stapelmaus für diese Artikel "
                                        "vorschlägt. „Automatisch“: Vorgabe aus Billbee oder "
                                        "nach Gewicht."));
    row->addWidget(product_);
    packaging_ = new Picker(this);
    packaging_->setObjectName(QStringLiteral("packaging"));
    settingsControl(packaging_, packagingWidth);
    packaging_->setAccessibleName(QStringLiteral("Verpackung"));
    packaging_->setToolTip(QStringLiteral("„Automatisch“ wählt die Verpackung nach dem Gewicht."));
    row->addWidget(packaging_);
    forget_ =
        rowSymbolButton(QStringLiteral("trash"), QStringLiteral("Diese Kombination vergessen"));
    forget_->setObjectName(QStringLiteral("forget"));
    row->addWidget(forget_);

    connect(hover_, &Hover::hotChanged, this, qOverload<>(&QWidget::update));
    // The empty value of "Automatisch" reaches the store as no value, the same call that forget()
    // makes, and not as a product with an empty id.
    connect(product_, &Picker::picked, this, [this](const QString& id) {
        store_.setRule(key_, id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    connect(packaging_, &Picker::picked, this, [this](const QString& id) {
        store_.setPackaging(id.isEmpty() ? std::nullopt : std::optional<QString>(id), key_);
    });
    // The row does not touch the store here: the pane has to note the old rule and packaging
    // first, or undo() would have nothing to restore.
    connect(forget_, &QAbstractButton::clicked, this, [this] { emit forgetRequested(key_); });
    // A child added to a parent that is already on screen stays hidden until it is shown, and rows
    // are built only after they were painted.
    content_->show();
}

// Made once per sync() and shared by the rows, so the products are sorted once and not for every
// row. What applies to a single key, such as a product no longer offered, is added in refresh().
RuleRow::Choices RuleRow::choices(const Store& store) {
    // Carriers by code point, the products of each in natural order.
    QList<ShippingProduct> sorted = store.products();
    // The sort brings the products of a carrier together, which the loop below relies on for its
    // headings; it is stable, so products that compare equal keep the store's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const int carrier = Text::compareCodePoints(a.provider, b.provider);
        if (carrier != 0) return carrier < 0;
        return Text::compareNatural(a.name, b.name) < 0;
    });
    Choices choices;
    choices.products = {{QString(), QStringLiteral("Automatisch")}};
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        // A new carrier begins where the provider differs from the one before. The products
        // B/Classic, A/Paket 10 and A/Paket 2 become Automatisch, A, Paket 2, Paket 10, B,
        // Classic, with A and B as headings that carry no id.
        if (i == 0 || sorted[i].provider != sorted[i - 1].provider)
            choices.products.append({QString(), sorted[i].provider, true});
        choices.products.append({sorted[i].id, sorted[i].name});
        // Holds only the ids on offer, without headings and "Automatisch", so that refresh() can
        // tell quickly whether a learned product still exists.
        choices.productIds.insert(sorted[i].id);
    }
    choices.packagings = {{QString(), QStringLiteral("Automatisch")}};
    for (const Packaging& p : store.packagings())
        choices.packagings.append({p.id, p.name});
    return choices;
}

// Before the controls exist the height does not depend on the width, and the minimum height set in
// the constructor counts.
bool RuleRow::hasHeightForWidth() const {
    return content_ != nullptr;
}

int RuleRow::heightForWidth(int width) const {
    if (!content_) return QWidget::heightForWidth(width);
    // A layout asks for the same width again and again, and measuring wrapped text is costly, so
    // each result is kept per width. event() empties the store of heights when a cell changes;
    // without that a longer name would keep its old height.
    const auto known = heights_.constFind(width);
    if (known != heights_.cend()) return *known;
    const int height = content_->heightForWidth(width);
    // Cells not shown yet cannot tell; they ask again once shown.
    if (height > 0) heights_.insert(width, height);
    return height;
}

QSize RuleRow::sizeHint() const {
    return content_ ? content_->sizeHint() : QWidget::sizeHint();
}

QSize RuleRow::minimumSizeHint() const {
    return content_ ? content_->minimumSizeHint() : QWidget::minimumSizeHint();
}

bool RuleRow::event(QEvent* event) {
    // The cells changed what they need (a text, a shown picker): their heights are asked anew.
    if (event->type() == QEvent::LayoutRequest) {
        heights_.clear();
        // The row has no layout that would pass the request upwards, so it tells the list itself
        // that its size may have changed.
        updateGeometry();
    }
    return QWidget::event(event);
}

void RuleRow::resizeEvent(QResizeEvent*) {
    // Nothing else sizes content_, as it is not in a layout; without this line it would keep the
    // size it had when it was built.
    if (content_) content_->setGeometry(rect());
}

// A row without controls only keeps the choices for make(). The shared pointer keeps them alive
// until then, even if the pane has let go of them.
void RuleRow::sync(std::shared_ptr<const Choices> choices) {
    choices_ = std::move(choices);
    if (built_) refresh();
}

// Needs the controls and the choices; both callers check for what could be missing. Without
// article names the key moves up into the first line and the second is hidden, so it is not shown
// twice.
void RuleRow::refresh() {
    const Choices& choices = *choices_;
    const QString names = store_.itemNames(key_);
    const QString shown = RulesPane::shownKey(key_);
    if (names.isEmpty()) {
        PlainText::setText(names_, shown);
        keyText_->hide();
    } else {
        PlainText::setText(names_, names);
        PlainText::setText(keyText_, shown);
        keyText_->show();
    }
    // Empty when the key has only a packaging learned, which selects "Automatisch" below.
    const QString learned = store_.rules().value(key_);
    // Only while the list is closed: an open list is not rebuilt under the pointer.
    if (!product_->view()->isVisible()) {
        // A copy, because the entry appended below belongs to this row alone and the choices are
        // shared. With a learned id 77 that is not on offer, this row's list ends with "77 (nicht
        // in Billbee)" and has it selected.
        QList<Picker::Entry> products = choices.products;
        // A learned product the service no longer offers stays stored and selectable.
        if (!learned.isEmpty() && !choices.productIds.contains(learned))
            products.append({learned, learned + QStringLiteral(" (nicht in Billbee)")});
        product_->setEntries(products, learned, true);
    }
    // Follows the same condition as the column title in RulesPane::sync(); the two have to change
    // together.
    packaging_->setVisible(!store_.packagings().isEmpty());
    // A learned packaging that is no longer in the list is chosen by weight at the table,
    // so the picker shows "Automatisch" for it.
    const QString envelope = store_.envelopes().value(key_);
    // Only the shown selection falls back to "Automatisch"; the stored packaging is left as it is
    // and shows again once its id is back in the list.
    const bool listed = std::any_of(choices.packagings.cbegin(), choices.packagings.cend(),
                                    [&](const Picker::Entry& e) { return e.value == envelope; });
    if (!packaging_->view()->isVisible())
        packaging_->setEntries(choices.packagings, listed ? envelope : QString(), true);
}

void RuleRow::paintEvent(QPaintEvent*) {
    // A row is painted only where it shows: it makes its controls on the next turn.
    if (!built_ && !buildAsked_) {
        // Several paints can come before the timer fires, and the mark makes them ask only once.
        // Building right here would add children and change the layout in the middle of painting.
        // With the row as context, the call is dropped if the row is deleted first.
        buildAsked_ = true;
        QTimer::singleShot(0, this, [this] { make(); });
    }
    if (!hover_->hovering()) return;
    QPainter painter(this);
    painter.fillRect(rect(), Brand::withOpacity(Brand::ivory, 0.5));
}

// For display only: "A1|B2" reads "A1 · B2". The store is always addressed with the key itself.
QString RulesPane::shownKey(const QString& key) {
    return QString(key).replace(u'|', QStringLiteral(" · "));
}

RulesPane::RulesPane(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    banner_ = new RoundedPanel(Brand::honeyTint, 10, this);
    banner_->setObjectName(QStringLiteral("undoBanner"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(14, 9, 14, 9);
    bannerRow->setSpacing(10);
    bannerText_ = new ElidedLabel(QString(), BrandFont::body(13), Brand::ink, banner_);
    bannerText_->setObjectName(QStringLiteral("undoText"));
    bannerRow->addWidget(bannerText_, 1);
    undo_ = new QPushButton(QStringLiteral("Rückgängig"), banner_);
    undo_->setObjectName(QStringLiteral("undo"));
    bannerRow->addWidget(undo_);
    banner_->hide();
    column->addWidget(banner_);
    connect(undo_, &QPushButton::clicked, this, &RulesPane::undo);

    emptyCard_ = new SettingsCard(QStringLiteral("Noch nichts gelernt"), QString(), this);
    emptyCard_->addRow(cardNote(QStringLiteral(
        "Sobald du das erste Label gedruckt hast, steht hier, welches Versandprodukt Stapelmaus "
        "sich für diese Artikel gemerkt hat.")));
    emptyCard_->setObjectName(QStringLiteral("emptyCard"));
    column->addWidget(emptyCard_);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Artikel oder SKU suchen"));
    BrandFieldStyle::apply(search_);
    column->addWidget(search_);
    // textEdited comes only from typing, and a search needs no sync(), since it changes which rows
    // are visible and not which exist.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        query_ = text;
        filter();
    });

    listCard_ = new SettingsCard(
        QString(),
        QStringLiteral("Eine Änderung gilt ab der nächsten Bestellung mit genau diesen Artikeln. "
                       "Druckst du dann etwas anderes, merkt Stapelmaus sich das neue. Der "
                       "Papierkorb vergisst die Kombination ganz."),
        this);
    auto* header = new ListHeader({{QStringLiteral("Artikel"), 0},
                                   {QStringLiteral("Versandprodukt"), productWidth},
                                   {QStringLiteral("Verpackung"), packagingWidth},
                                   {QString(), 28}});
    // The index counts the columns given just above, so it has to be adjusted when one is put in
    // front of the packaging.
    packagingTitle_ = header->title(2);
    listCard_->addRow(header);
    // Line and note share a box, so filter() can show or hide both at once through the note's
    // parent.
    auto* noMatchBox = new QWidget;
    auto* noMatchColumn = new QVBoxLayout(noMatchBox);
    noMatchColumn->setContentsMargins(0, 0, 0, 0);
    noMatchColumn->setSpacing(0);
    noMatchColumn->addWidget(new HLine(noMatchBox));
    noMatch_ = cardNote(QString());
    noMatch_->setObjectName(QStringLiteral("noMatch"));
    noMatchColumn->addWidget(noMatch_);
    listCard_->addRow(noMatchBox);
    // The rows have a box of their own inside the card, which filter() can hide during a large
    // change without hiding header and note.
    auto* rowsBox = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    listCard_->addRow(rowsBox);
    listCard_->setObjectName(QStringLiteral("listCard"));
    column->addWidget(listCard_);

    // Only what the pane shows, the orders with their products, the own data and the
    // packagings, and only while it is the pane on screen.
    new StoreFollower(store_, this,
                      Store::Change::orders | Store::Change::itemData | Store::Change::packagings,
                      [this] { sync(); });
    // Fills the pane for the first time, without waiting for a change in the store.
    sync();
}

// A combination counts as learned when it has a rule, a packaging or both. Rules for A and B and
// packagings for B and C give the keys A, B and C, with B once.
void RulesPane::sync() {
    QSet<QString> learned;
    for (auto it = store_.rules().keyBegin(); it != store_.rules().keyEnd(); ++it)
        learned.insert(*it);
    for (auto it = store_.envelopes().keyBegin(); it != store_.envelopes().keyEnd(); ++it)
        learned.insert(*it);
    QStringList keys(learned.cbegin(), learned.cend());
    // A set has no dependable order, so the keys are sorted before they are compared; otherwise
    // the same keys could look like a change and the rows would be placed again.
    Text::sortNatural(keys);

    // Every learned combination keeps its row in the list; a search only hides rows, so
    // typing and clearing it never lays the list out row by row.
    if (keys != learned_) {
        placeKeyedRows(rowsLayout_, rows_, keys, [this](const QString& key) {
            auto* row = new RuleRow(store_, key);
            connect(row, &RuleRow::forgetRequested, this, &RulesPane::forget);
            return row;
        });
        // Set only after the rows were placed, because filter() looks up a row for each of these
        // keys and uses it unchecked.
        learned_ = keys;
    }
    const auto choices = std::make_shared<const RuleRow::Choices>(RuleRow::choices(store_));
    // Done even when the keys are the same, as a product, a packaging or an article name may have
    // changed.
    for (RuleRow* row : std::as_const(rows_))
        row->sync(choices);

    const qsizetype total = learned_.size();
    emptyCard_->setVisible(total == 0);
    listCard_->setVisible(total > 0);
    listCard_->setTitle(total == 1 ? QStringLiteral("1 Kombination")
                                   : QString::number(total) + QStringLiteral(" Kombinationen"));
    packagingTitle_->setVisible(!store_.packagings().isEmpty());
    if (forgotten_) {
        PlainText::setText(bannerText_, QStringLiteral("Vergessen: ") + shownKey(forgotten_->key));
    }
    // The banner depends only on forgotten_: forget() sets it, undo() clears it, and both end in a
    // sync() that brings the banner up to date.
    banner_->setVisible(forgotten_.has_value());
    filter();
}

void RulesPane::filter() {
    const qsizetype total = learned_.size();
    // A search field that holds a query stays, so the filter can always be cleared.
    search_->setVisible(total > 0 && (total >= searchFrom || !search_->text().isEmpty()));
    QList<RuleRow*> flipped;
    bool anyShown = false;
    for (const QString& key : std::as_const(learned_)) {
        const bool shown = query_.isEmpty() || Text::containsIgnoringCase(key, query_) ||
                           Text::containsIgnoringCase(store_.itemNames(key), query_);
        RuleRow* row = rows_.value(key);
        // isHidden() tells whether the row itself was hidden, whatever its parents do. isVisible()
        // would be false for every row while the pane is off screen, and rows would be flipped
        // wrongly.
        if (row->isHidden() == shown) flipped.append(row);
        anyShown = anyShown || shown;
    }
    // Many rows shown one by one each have the list laid out again; shown inside the hidden
    // list they come back in one pass. Not while the seller is in a row (an open picker).
    QWidget* box = rowsLayout_->parentWidget();
    // Hiding the box would take the focus from a control inside it or disturb an open picker, so
    // those cases flip the rows one by one. A box that is already hidden needs no second hiding.
    const bool batch = flipped.size() > batchFrom && !box->isHidden() &&
                       !box->isAncestorOf(QApplication::focusWidget()) &&
                       !QApplication::activePopupWidget();
    if (batch) box->hide();
    // Only rows in the wrong state were collected, so each is simply turned to its opposite.
    for (RuleRow* row : std::as_const(flipped))
        row->setVisible(row->isHidden());
    if (batch) box->show();
    // With nothing learned this shows the note as well, but the whole list card is hidden then.
    noMatch_->parentWidget()->setVisible(!anyShown);
    PlainText::setText(noMatch_,
                       QStringLiteral("Keine Kombination mit „") + query_ + QStringLiteral("“."));
}

// The old values are copied before the store is changed, and a missing one is kept as no value: a
// key with product 12 and no packaging is remembered as 12 and nothing. Only one combination is
// held, so forgetting another replaces it and the first can no longer be restored.
void RulesPane::forget(const QString& key) {
    const auto rule = store_.rules().constFind(key);
    const auto envelope = store_.envelopes().constFind(key);
    forgotten_ = Forgotten{
        key, rule == store_.rules().constEnd() ? std::nullopt : std::optional<QString>(*rule),
        envelope == store_.envelopes().constEnd() ? std::nullopt
                                                  : std::optional<QString>(*envelope)};
    store_.setRule(key, std::nullopt);
    store_.setPackaging(std::nullopt, key);
    sync();
}

// The values are copied out before forgotten_ is cleared, and it is cleared before sync(), which
// hides the banner on that account. A part that was missing goes back as no value, so the
// combination returns just as it was noted.
void RulesPane::undo() {
    if (!forgotten_) return;
    const Forgotten restored = *forgotten_;
    forgotten_.reset();
    store_.setRule(restored.key, restored.rule);
    store_.setPackaging(restored.envelope, restored.key);
    sync();
}
