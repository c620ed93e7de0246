#include "settings/PredecessorSettings.h"

#include "model/SafeFile.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"

#include <QSettings>
#include <algorithm>

namespace {

// Written back, a control character takes up to four times its room in our file; tab and line
// breaks are what a text may hold.
bool textHoldsControl(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
    });
}

bool valueHoldsControl(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return textHoldsControl(value.toString());
    case QMetaType::QByteArray:
        return textHoldsControl(QString::fromLatin1(value.toByteArray()));
    case QMetaType::QStringList: {
        const QStringList texts = value.toStringList();
        return std::any_of(texts.begin(), texts.end(),
                           [](const QString& text) { return textHoldsControl(text); });
    }
    case QMetaType::QVariantList: {
        const QVariantList values = value.toList();
        return std::any_of(values.begin(), values.end(),
                           [](const QVariant& element) { return valueHoldsControl(element); });
    }
    default:
        return false;
    }
}

} // namespace

void copyPredecessorSettings(Settings& settings, const QString& predecessorFile) {
    if (settings.get(SettingsKeys::migratedFromBrunsel)) return;
    QStringList copied;
    // Only a plain file of a settings file's size is opened: QSettings would wait for ever on
    // a FIFO, read any size whole, and the copy would then make our own file too large.
    if (SettingsFile::readable(predecessorFile)) {
        // Only read here; our Settings object stays the one writer of our file.
        const QSettings old(predecessorFile, QSettings::IniFormat);
        for (const QString& key : old.allKeys()) {
            if (settings.contains(key) || textHoldsControl(key)) continue;
            const QVariant value = old.value(key);
            if (valueHoldsControl(value)) continue;
            settings.setValue(key, value);
            copied << key;
        }
    }
    settings.set(SettingsKeys::migratedFromBrunsel, true);
    if (copied.isEmpty() || settings.inMemory()) return;
    // Our file is written with its own escapes, which may take more room than the predecessor's
    // text did. Grown beyond what is read at start, it would be set aside at the next start with
    // the mark, and the copy would run again: the copy is taken back, and the mark stays.
    settings.sync();
    if (SafeFile::stampOf(settings.filePath()).size <= SettingsFile::readLimit) return;
    for (const QString& key : copied)
        settings.remove(key);
    settings.sync();
}
