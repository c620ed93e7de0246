/*
 * Shows which order states are fetched and two switches for printing, all read from and written to
 * the settings. The rows keep no list of their own: a switch calls setState(), which derives the
 * new list from the stored one, writes it and reloads the orders. The change signal of the
 * settings then brings the rows back in line, whether the change came from here or from elsewhere.
 * syncStates() also locks the switch of a state that is the only active one.
 */
#include "ui/settings/FlowPane.h"

#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/OrderStates.h"
#include "store/Store.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/theme/Switch.h"

#include <QVBoxLayout>

// Built once at the first call. The order here is the order of the rows, and syncStates() matches
// the two by index, so both must keep the same length and order.
const QList<FlowPane::State>& FlowPane::states() {
    static const QList<State> list{
        {1, QStringLiteral("Bestellt"),
         QStringLiteral("Eingegangen, aber weder bestätigt noch bezahlt.")},
        {2, QStringLiteral("Bestätigt"), QStringLiteral("Bestätigt, die Zahlung steht noch aus.")},
        {3, QStringLiteral("Zahlung erhalten"),
         QStringLiteral("Bezahlt und bereit zum Packen – der Normalfall.")},
        {13, QStringLiteral("Versandfertig"),
         QStringLiteral("In Billbee schon als versandfertig markiert.")},
    };
    return list;
}

FlowPane::FlowPane(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);

    auto* statesCard = new SettingsCard(
        QStringLiteral("Bestellungen mit diesem Billbee-Status anzeigen"),
        QStringLiteral("Mindestens ein Status bleibt aktiv. Jede Änderung ruft die Bestellungen "
                       "sofort neu ab."),
        this);
    for (const State& state : states()) {
        // A line goes before each row but the first: four states give three lines.
        if (!stateRows_.isEmpty()) statesCard->addLine();
        const qint64 id = state.id;
        auto* row = new ToggleRow(state.name, state.hint,
                                  {[this, id] { return active().contains(id); },
                                   [this, id](bool on) { setState(id, on); }});
        row->setObjectName(QStringLiteral("stateRow"));
        stateRows_.append(row);
        statesCard->addRow(row);
    }
    column->addWidget(statesCard);

    Settings& settings = store_.settings();
    auto flag = [&settings](const QString& key) -> ToggleRow::Binding {
        // The key is captured by value, because the parameter is gone once flag() returns, while
        // the settings are captured by reference and read afresh at each call.
        return {[&settings, key] { return settings.flag(key, true); },
                [&settings, key](bool on) { settings.setFlag(key, on); }};
    };
    auto* printing = new SettingsCard(QStringLiteral("Beim Drucken"), QString(), this);
    labelCodeRow_ = new ToggleRow(
        QStringLiteral("Pack-Code aufs Label drucken"),
        QStringLiteral("Ein kurzer Code wie „SO-1“ – Wochentag und laufende Nummer – klein unten "
                       "rechts. Derselbe Code steht in der Packliste, so findest du zu jedem "
                       "Label die passende Ware. Das gekaufte Label bleibt unverändert "
                       "gespeichert."),
        flag(SettingsKeys::labelCode));
    labelCodeRow_->setObjectName(QStringLiteral("labelCodeRow"));
    printing->addRow(labelCodeRow_);
    printing->addLine();
    markShippedRow_ = new ToggleRow(
        QStringLiteral("Bestellung in Billbee auf „versendet“ setzen"),
        QStringLiteral("Passiert direkt nach dem Druck. Je nach deinen Billbee-Regeln werden "
                       "dabei auch Shop und Kunde benachrichtigt."),
        flag(SettingsKeys::markShipped));
    markShippedRow_->setObjectName(QStringLiteral("markShippedRow"));
    printing->addRow(markShippedRow_);
    column->addWidget(printing);

    // Another window (the wizard) may write the same keys while the pane is open.
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::orderStates) syncStates();
        if (key == SettingsKeys::labelCode) labelCodeRow_->sync();
        if (key == SettingsKeys::markShipped) markShippedRow_->sync();
    });
    // The signal reports later changes only, so the lock on a single active state has to be set
    // once here.
    syncStates();
}

QList<qint64> FlowPane::active() const {
    QList<qint64> ids = OrderStates::parse(store_.settings().text(SettingsKeys::orderStates));
    // std::unique drops only neighbouring duplicates, hence the sort: 3,1,3 becomes 1,3,3 and then
    // 1,3. A duplicate left in would make the size 2 for a single state and defeat the lock in
    // syncStates().
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void FlowPane::setState(qint64 id, bool on) {
    // Starts from the stored list, so an id that has no row in this pane survives a switch of
    // another state. With 1 and 3 active, switching 1 off writes 3 alone; switching 3 off after
    // that would leave nothing and ends at the check below.
    QList<qint64> ids = active();
    if (on && !ids.contains(id)) ids.append(id);
    if (!on) ids.removeAll(id);
    // The last active state stays: nothing is written and nothing reloaded.
    if (ids.isEmpty()) return;
    // Written before the reload, so that the orders are fetched with the new choice already in the
    // settings.
    store_.settings().setText(SettingsKeys::orderStates, OrderStates::text(ids));
    store_.reload();
}

void FlowPane::syncStates() {
    const QList<qint64> ids = active();
    for (int i = 0; i < stateRows_.size(); ++i) {
        stateRows_[i]->sync();
        // With only 3 active, the row at index 2 is disabled. As soon as a second state is on, the
        // size is 2 and all rows can be switched again.
        const bool onlyOne = ids.size() == 1 && ids.first() == states()[i].id;
        stateRows_[i]->toggle()->setEnabled(!onlyOne);
    }
}
