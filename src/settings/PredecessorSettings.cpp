#include "settings/PredecessorSettings.h"

#include "settings/Settings.h"

#include <QFileInfo>
#include <QSettings>

void copyPredecessorSettings(Settings& settings, const QString& predecessorFile) {
    const QString done = QStringLiteral("migratedFromBrunsel");
    if (settings.flag(done)) return;
    if (QFileInfo::exists(predecessorFile)) {
        // Only read here; our Settings object stays the one writer of our file.
        const QSettings old(predecessorFile, QSettings::IniFormat);
        for (const QString& key : old.allKeys()) {
            if (!settings.contains(key)) settings.setValue(key, old.value(key));
        }
    }
    settings.setFlag(done, true);
}
