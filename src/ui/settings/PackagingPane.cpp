/*
 * Lets the seller edit the list of packagings and choose the unit lengths are shown in. A row
 * keeps no packaging data, just the id: its fields read the store through bindings, and an edit
 * copies the stored list, alters one entry and writes the whole list back. The pane's sync() turns
 * the stored list into row keys, adds or drops rows to match, then has the rows reread their
 * values. A unit change travels separately, through the settings' changed signal, to the picker
 * and the rows. Tab order is worked out here as well, from the rows as displayed.
 */
#include "ui/settings/PackagingPane.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/Lines.h"
#include "ui/common/Picker.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/settings/CmField.h"
#include "ui/settings/KeyedRows.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Shared by the entry boxes in the rows and the two weight columns of the header, so changing it
// moves both together.
constexpr int packagingWeightWidth = 110;

QLabel* softText(const QString& text, QWidget* parent) {
    return PlainText::label(text, BrandFont::body(12), Brand::inkSoft, parent);
}

// A weight entry: the field and the unit "g" beside it.
QWidget* weightEntry(CmField* field) {
    // The box has the fixed width, and the field's own width limits are lifted so that it fills
    // what the unit label leaves of the 110 pixels.
    auto* box = new QWidget;
    box->setFixedWidth(packagingWeightWidth);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    field->setParent(box);
    field->setMinimumWidth(0);
    field->setMaximumWidth(QWIDGETSIZE_MAX);
    row->addWidget(field, 1);
    row->addWidget(PlainText::label(QStringLiteral("g"), BrandFont::body(14), Brand::inkSoft, box));
    return box;
}

// Sets a field's text from the store unless it already shows it.
void showText(QLineEdit* field, const QString& text) {
    // setText() puts the cursor at the end and drops the undo history. Typing in the middle of a
    // name stores it and can bring a sync back to the same field; without this comparison the
    // cursor would jump after a keystroke.
    if (field->text() != text) field->setText(text);
}

} // namespace

// The bindings made here look the packaging up by id_ whenever they run, so they never hold on to
// an entry of a list that has since been replaced. The closing sync() needs the five number fields
// and both unit labels to exist, so new controls belong before it.
PackagingRow::PackagingRow(Store& store, QString id, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , id_(std::move(id)) {
    setObjectName(id_);
    Settings& settings = store_.settings();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HLine(this));

    auto* first = new QHBoxLayout;
    first->setContentsMargins(16, 8, 16, 0);
    first->setSpacing(12);
    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QStringLiteral("z. B. C6-Umschlag"));
    BrandFieldStyle::apply(name_);
    first->addWidget(name_, 1);
    // The own weight is 0 when left empty; the limit is none.
    grams_ = new CmField({[this]() -> std::optional<double> {
                              const auto p = packaging();
                              return p ? std::optional<double>(p->grams) : std::nullopt;
                          },
                          [this](std::optional<double> grams) {
                              // A cleared field arrives as no value and is stored as 0, because
                              // grams is a plain number without an unset state.
                              change([&](Packaging& p) { p.grams = grams.value_or(0); });
                          }},
                         QStringLiteral("0"), CmField::Kind::wholeGrams, settings);
    first->addWidget(weightEntry(grams_));
    upTo_ = new CmField({[this] {
                             const auto p = packaging();
                             return p ? p->upToGrams : std::nullopt;
                         },
                         [this](std::optional<double> grams) {
                             // Unlike the own weight, an empty entry is stored as no value, which
                             // stays distinct from a limit of 0.
                             change([&](Packaging& p) { p.upToGrams = grams; });
                         }},
                        QStringLiteral("alles"), CmField::Kind::wholeGrams, settings);
    first->addWidget(weightEntry(upTo_));
    delete_ = rowSymbolButton(QStringLiteral("trash"), QStringLiteral("Verpackung löschen"));
    name_->setObjectName(QStringLiteral("name"));
    grams_->setObjectName(QStringLiteral("grams"));
    upTo_->setObjectName(QStringLiteral("upTo"));
    delete_->setObjectName(QStringLiteral("delete"));
    first->addWidget(delete_);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setContentsMargins(16, 8, 16, 8);
    second->setSpacing(8);
    second->addWidget(softText(QStringLiteral("Außenmaße"), this));
    // Builds the binding for one of the three dimensions from a pointer to its member, so length,
    // width and thickness share one read and one write path. A dimension left empty is stored as
    // no value.
    auto length = [this](std::optional<double> Packaging::*member) -> CmField::Binding {
        return {[this, member] {
                    const auto p = packaging();
                    return p ? (*p).*member : std::nullopt;
                },
                [this, member](std::optional<double> value) {
                    change([&](Packaging& p) { p.*member = value; });
                }};
    };
    const auto kind = CmField::Kind::length;
    length_ = new CmField(length(&Packaging::lengthCm), QStringLiteral("Länge"), kind, settings);
    width_ = new CmField(length(&Packaging::widthCm), QStringLiteral("Breite"), kind, settings);
    thickness_ =
        new CmField(length(&Packaging::thicknessCm), QStringLiteral("Dicke"), kind, settings);
    length_->setObjectName(QStringLiteral("length"));
    width_->setObjectName(QStringLiteral("width"));
    thickness_->setObjectName(QStringLiteral("thickness"));
    second->addWidget(length_);
    second->addWidget(softText(QStringLiteral("×"), this));
    second->addWidget(width_);
    // sync() addresses these labels by index: the first appended follows the width and gets the
    // separating dot, the second follows the thickness. With millimetres they read "mm ·" and
    // "mm".
    unitLabels_ << softText(QString(), this);
    second->addWidget(unitLabels_.last());
    second->addWidget(thickness_);
    unitLabels_ << softText(QString(), this);
    second->addWidget(unitLabels_.last());
    second->addStretch(1);
    column->addLayout(second);
    hint_ = PlainText::label(QString(), BrandFont::body(12, QFont::Medium), Brand::honeyInk, this);
    hint_->setObjectName(QStringLiteral("hint"));
    hint_->setContentsMargins(16, 0, 16, 8);
    hint_->hide();
    column->addWidget(hint_);
    for (CmField* field : {grams_, upTo_, length_, width_, thickness_}) {
        // The five number fields share one hint line, so a later refusal replaces the text of an
        // earlier one.
        connect(field, &CmField::refused, this, [this](const QString& why) {
            PlainText::setText(hint_, why);
            hint_->show();
        });
        // textEdited fires for the seller's typing but not for setText(), so refreshing a field
        // from the store leaves the reason readable.
        connect(field, &QLineEdit::textEdited, hint_, &QWidget::hide);
    }

    // Stored exactly as typed.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { change([&](Packaging& p) { p.name = text; }); });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        // Drops every entry with this id, so rows that share an id go together. The handler
        // changes just the stored list; the row widget is taken away by the pane's sync() once its
        // key is missing.
        QList<Packaging> kept;
        for (const Packaging& p : store_.packagings())
            if (p.id != id_) kept.append(p);
        store_.setPackagings(std::move(kept));
    });
    // The pane's follower watches the packagings, not the settings, so the row listens for a new
    // unit itself to redo its labels and length fields.
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::lengthUnit) sync();
    });
    sync();
}

// Returns a copy of the first entry with this id, or nothing once the packaging is deleted.
// Callers must handle the empty case, since a removed row lives on until its deferred deletion.
std::optional<Packaging> PackagingRow::packaging() const {
    for (const Packaging& p : store_.packagings())
        if (p.id == id_) return p;
    return std::nullopt;
}

// Starts from the list as stored now, so an edit to one field keeps what other fields wrote
// before. With no matching id nothing is written.
void PackagingRow::change(const std::function<void(Packaging&)>& edit) {
    QList<Packaging> list = store_.packagings();
    for (Packaging& p : list) {
        if (p.id != id_) continue;
        edit(p);
        store_.setPackagings(std::move(list));
        // Leaving at once is required: the list the loop runs over has just been moved away.
        return;
    }
}

void PackagingRow::sync() {
    const auto p = packaging();
    // The packaging is gone; the row keeps its last texts until the pane removes it.
    if (!p) return;
    showText(name_, p->name);
    for (CmField* field : {grams_, upTo_, length_, width_, thickness_})
        field->sync();
    // The unit the lengths are shown and typed in, whatever else the setting may hold.
    const QString unit = Length::unit(store_.settings().text(SettingsKeys::lengthUnit));
    PlainText::setText(unitLabels_[0], unit + QStringLiteral(" ·"));
    PlainText::setText(unitLabels_[1], unit);
}

PackagingPane::PackagingPane(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto* units = new SettingsCard(QStringLiteral("Maßeinheit"), QString(), this);
    unit_ = new Picker(this);
    unit_->setObjectName(QStringLiteral("unit"));
    settingsControl(unit_, 250);
    units->addRow(new SettingRow(QStringLiteral("Längen in"),
                                 QStringLiteral("Für Außenmaße, Dicke und Artikelhöhen. Umschalten "
                                                "ändert nur die Anzeige, nichts Gespeichertes."),
                                 unit_));
    column->addWidget(units);
    auto fillUnits = [this] {
        // An empty setting is displayed as centimetres without being written back.
        const QString stored = store_.settings().text(SettingsKeys::lengthUnit);
        unit_->setEntries({{QStringLiteral("cm"), QStringLiteral("Zentimeter (cm)")},
                           {QStringLiteral("mm"), QStringLiteral("Millimeter (mm)")}},
                          stored.isEmpty() ? QStringLiteral("cm") : stored);
    };
    fillUnits();
    connect(unit_, &Picker::picked, this, [this](const QString& value) {
        // Stores the choice and nothing more; the picker and the rows update from the settings'
        // changed signal.
        store_.settings().setText(SettingsKeys::lengthUnit, value);
    });
    connect(&store_.settings(), &Settings::changed, this, [fillUnits](const QString& key) {
        if (key == SettingsKeys::lengthUnit) fillUnits();
    });

    auto* list = new SettingsCard(
        QStringLiteral("Deine Verpackungen"),
        QStringLiteral("Eigengewicht: kommt beim Porto auf das Produktgewicht aus Billbee. "
                       "Vorschlag bis: bis zu diesem Inhaltsgewicht schlägt Stapelmaus die "
                       "Verpackung vor, leer heißt für alles Schwerere. Bei der Bestellung kannst "
                       "du jederzeit umschalten, Stapelmaus merkt sich die Wahl."),
        this);
    empty_ = cardNote(QStringLiteral("Keine Verpackung angelegt – Stapelmaus rechnet nur mit dem "
                                     "Gewicht aus Billbee."));
    empty_->setObjectName(QStringLiteral("empty"));
    list->addRow(empty_);
    header_ = new ListHeader({{QStringLiteral("Name"), 0},
                              {QStringLiteral("Eigengewicht"), packagingWeightWidth},
                              {QStringLiteral("Vorschlag bis"), packagingWeightWidth},
                              {QString(), 28}});
    header_->setObjectName(QStringLiteral("header"));
    list->addRow(header_);
    // The rows get a layout to themselves because placeKeyedRows() treats a layout index as a
    // key's place; any other item in it would shift them.
    auto* rowsBox = new QWidget;
    rowsLayout_ = new QVBoxLayout(rowsBox);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    list->addRow(rowsBox);
    auto* addBox = new QWidget;
    auto* addRow = new QHBoxLayout(addBox);
    addRow->setContentsMargins(16, 16, 16, 16);
    add_ = new BrandButton(QStringLiteral("Verpackung hinzufügen"), GhostButtonStyle(14));
    add_->setSymbol(QStringLiteral("plus"));
    add_->setObjectName(QStringLiteral("add"));
    addRow->addWidget(add_);
    addRow->addStretch(1);
    list->addRow(addBox);
    column->addWidget(list);

    connect(add_, &QAbstractButton::clicked, this, [this] {
        QList<Packaging> packagings = store_.packagings();
        Packaging fresh;
        fresh.id = Packaging::freshId();
        fresh.grams = 0;
        packagings.append(fresh);
        store_.setPackagings(std::move(packagings));
        // The seller goes on with the new packaging's name, once the layout has shown its row
        // (on the next turn) and the Tab order holds it.
        QMetaObject::invokeMethod(
            this,
            [this, key = fresh.id + QStringLiteral("\n0")] {
                // The key has the form sync() builds: the id, a line break and occurrence 0. If no
                // such row exists by then, the focus stays where it is.
                if (PackagingRow* row = rows_.value(key))
                    if (QWidget* first = firstTabStop(row)) first->setFocus(Qt::TabFocusReason);
            },
            Qt::QueuedConnection);
    });
    // Only what the pane shows, the packagings, and only while it is the pane on screen.
    new StoreFollower(store_, this, Store::Change::packagings, [this] { sync(); });
    sync();
}

void PackagingPane::sync() {
    // One row per packaging, kept by id (and occurrence, for a repeated id).
    QList<QString> order;
    // Counts how often an id has occurred so far, starting at 0: the ids a, b, a give the keys
    // "a\n0", "b\n0" and "a\n1", so a repeated id still yields distinct keys.
    QHash<QString, int> seen;
    for (const Packaging& p : store_.packagings())
        order.append(p.id + u'\n' + QString::number(seen[p.id]++));
    // Keys hold ids and occurrences but no values, so editing a name or weight leaves the rows
    // alone and just refreshes them below.
    if (order != order_) {
        // The add button takes the focus when the last row is deleted while holding it.
        placeKeyedRows(
            rowsLayout_, rows_, order,
            [this](const QString& key) {
                // Cuts the occurrence off again: "a\n1" gives the id "a". This relies on ids
                // containing no line break.
                return new PackagingRow(store_, key.section(u'\n', 0, 0));
            },
            add_);
        order_ = order;
    }
    for (PackagingRow* row : std::as_const(rows_))
        row->sync();
    empty_->setVisible(order_.isEmpty());
    header_->setVisible(!order_.isEmpty());
}

namespace {

// Tests the Tab bit of the policy, so a control that accepts focus by click alone is passed over.
// Visibility is judged relative to `root`, whatever the state of the widgets above it.
bool takesTab(const QWidget* w, const QWidget* root) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(root);
}

// The focus moves to `w`, brought into view as Tab in a scrolled page does.
void focusInView(QWidget* w, Qt::FocusReason reason) {
    // setFocus() by itself does not scroll, and the pane's own Tab handling bypasses the scroll
    // area's, so the nearest enclosing area is told to reveal the control.
    w->setFocus(reason);
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(w);
            return;
        }
}

} // namespace

// Lists the unit picker, the contents of the rows in displayed order, then the add button. Qt
// appends later widgets to the end of the window's focus chain, so that chain alone would reach
// the add button before a newly added row. Labels and other widgets that take no focus are
// included; the caller filters them with takesTab().
QList<QWidget*> PackagingPane::tabStops() const {
    QList<QWidget*> stops{unit_};
    for (const QString& key : order_) {
        // A row may already be gone while sync() hides the rows it removes.
        PackagingRow* row = rows_.value(key);
        if (!row) continue;
        // Follows the chain while it stays inside the row, which keeps the row's own inner order.
        for (QWidget* next = row->nextInFocusChain(); next && row->isAncestorOf(next);
             next = next->nextInFocusChain())
            stops.append(next);
    }
    stops.append(add_);
    return stops;
}

// Handles Tab and Backtab in three stages: the next usable stop within the pane, then a control
// outside it, then Qt's default.
bool PackagingPane::focusNextPrevChild(bool next) {
    const QList<QWidget*> stops = tabStops();
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // The focus is on none of the listed widgets, so there is no position to step from.
    if (at < 0) return QWidget::focusNextPrevChild(next);
    const auto reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const qsizetype step = next ? 1 : -1;
    // Backtab from the picker at index 0 starts at -1 and skips the loop, going straight on to the
    // search outside the pane.
    for (qsizetype i = at + step; i >= 0 && i < stops.size(); i += step) {
        if (takesTab(stops[i], this)) {
            focusInView(stops[i], reason);
            return true;
        }
    }
    // Out of the pane: the window's next control that is not the pane's.
    QWidget* edge = next ? static_cast<QWidget*>(add_) : unit_;
    // The focus chain is a ring, so coming back to `edge` means the whole window was searched.
    for (QWidget* w = next ? edge->nextInFocusChain() : edge->previousInFocusChain();
         w && w != edge; w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // The pane's own widgets must be skipped here, because rows made late lie behind the add
        // button in the chain and would catch the focus again.
        if (!isAncestorOf(w) && w != this && takesTab(w, window())) {
            w->setFocus(reason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}
