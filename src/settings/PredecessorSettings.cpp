#include "settings/PredecessorSettings.h"

#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QSettings>

void copyPredecessorSettings(Settings& settings, const QString& predecessorFile) {
    if (settings.get(SettingsKeys::migratedFromBrunsel)) return;
    // Only a plain file of a settings file's size is opened: QSettings would wait for ever on
    // a FIFO, read any size whole, and the copy would then make our own file too large.
    if (SettingsFile::readable(predecessorFile)) {
        // Only read here; our Settings object stays the one writer of our file.
        const QSettings old(predecessorFile, QSettings::IniFormat);
        for (const QString& key : old.allKeys()) {
            if (!settings.contains(key)) settings.setValue(key, old.value(key));
        }
    }
    settings.set(SettingsKeys::migratedFromBrunsel, true);
}
