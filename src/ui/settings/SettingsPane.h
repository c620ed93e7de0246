#pragma once

#include <QList>
#include <QString>

// The six panes of the settings window, in the sidebar's order.
enum class SettingsPane { billbee, printer, flow, packaging, items, rules };

// What the sidebar and the header show for a pane.
struct SettingsPaneInfo {
    QString sidebarTitle;
    QString symbol;
    QString title;
    QString subtitle;
};

namespace SettingsPanes {

QList<SettingsPane> all();
const SettingsPaneInfo& info(SettingsPane pane);

} // namespace SettingsPanes
