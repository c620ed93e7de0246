/*
 * Holds the fixed list of settings panes and the German texts and symbol name that belong to each.
 * all() gives the order in which SettingsView creates its sidebar buttons, and info() is read by
 * PaneButton for the sidebar and by SettingsView::buildPane for the header. A new pane needs an
 * entry in both functions and a case in makeSettingsPane.
 */
#include "ui/settings/SettingsPane.h"

#include <QHash>

namespace SettingsPanes {

QList<SettingsPane> all() {
    return {SettingsPane::billbee,   SettingsPane::printer, SettingsPane::flow,
            SettingsPane::packaging, SettingsPane::items,   SettingsPane::rules};
}

// The table is built on the first call and never changed afterwards, so the returned reference
// stays valid and callers may hold on to it. The result of find is dereferenced without a check,
// which requires an entry for each enumerator. The sidebar title may be shorter than the header's,
// as with "Gelerntes" and "Gelernte Vorschläge".
const SettingsPaneInfo& info(SettingsPane pane) {
    static const QHash<SettingsPane, SettingsPaneInfo> table{
        {SettingsPane::billbee,
         {QStringLiteral("Billbee"), QStringLiteral("link"),
          QStringLiteral("Verbindung zu Billbee"),
          QStringLiteral("Stapelmaus holt deine Bestellungen aus Billbee und kauft dort die "
                         "Versandlabels. Dafür braucht es einmalig drei Zugangsdaten.")}},
        {SettingsPane::printer,
         {QStringLiteral("Drucker"), QStringLiteral("printer"), QStringLiteral("Drucker"),
          QStringLiteral("Welcher Drucker die Versandlabels druckt und welcher die Packliste.")}},
        {SettingsPane::flow,
         {QStringLiteral("Ablauf"), QStringLiteral("checklist"), QStringLiteral("Ablauf"),
          QStringLiteral("Welche Bestellungen Stapelmaus zeigt und was beim Drucken eines Labels "
                         "passiert.")}},
        {SettingsPane::packaging,
         {QStringLiteral("Verpackungen"), QStringLiteral("shippingbox"),
          QStringLiteral("Verpackungen"),
          QStringLiteral("Billbee kennt das Gewicht deiner Produkte, aber nicht die Verpackung. "
                         "Leg hier an, worin du verschickst – ihr Gewicht kommt beim Porto dazu. "
                         "Verschickst du ohne eigene Verpackung, lass die Liste leer.")}},
        {SettingsPane::items,
         {QStringLiteral("Artikeldaten"), QStringLiteral("ruler"), QStringLiteral("Artikeldaten"),
          QStringLiteral("Gewicht und Höhe der Artikel aus deinen offenen Bestellungen. Billbee "
                         "ist die Quelle – was dort fehlt, kannst du hier ergänzen. Sobald Billbee "
                         "einen Wert hat, gilt der.")}},
        {SettingsPane::rules,
         {QStringLiteral("Gelerntes"), QStringLiteral("lightbulb"),
          QStringLiteral("Gelernte Vorschläge"),
          QStringLiteral("Stapelmaus merkt sich zu jeder Artikel-Kombination, welches "
                         "Versandprodukt und welche Verpackung du zuletzt genommen hast, und "
                         "schlägt beides beim nächsten Mal vor. Hier kannst du jeden Vorschlag "
                         "ändern oder vergessen.")}},
    };
    return *table.find(pane);
}

} // namespace SettingsPanes
