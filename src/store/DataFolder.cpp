/*
 * Chooses between the current data folder and its predecessor below a base folder, and prepares
 * the chosen one. in() may rename the old folder, while located() makes the same choice without
 * touching the disk's content. standard() and standardForReading() apply them to the user's data
 * location.
 */
#include "store/DataFolder.h"

#include "model/PrivateFolders.h"
#include "model/SafeFile.h"
#include "model/SystemErrors.h"
#include "store/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

namespace {

// Looks at the entry itself, so even a link to nothing counts as existing.
bool entryExists(const QString& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), ec));
}

} // namespace

namespace DataFolder {

QString in(const QString& base) {
    const QString fresh = base + QStringLiteral("/Stapelmaus");
    const QString old = base + QStringLiteral("/Brunsel");
    // If both folders exist, the new one wins and the old one is left untouched.
    if (entryExists(fresh) || !entryExists(old)) return fresh;
    std::error_code ec;
    std::filesystem::rename(old.toStdString(), fresh.toStdString(), ec);
    if (!ec) return fresh;
    log(QStringLiteral("Umzug des Datenordners fehlgeschlagen, nutze weiter ") + old +
        QStringLiteral(": ") + SystemErrors::text(ec));
    return old;
}

QString located(const QString& base) {
    const QString fresh = base + QStringLiteral("/Stapelmaus");
    const QString old = base + QStringLiteral("/Brunsel");
    return entryExists(fresh) || !entryExists(old) ? fresh : old;
}

// The labels folder is attempted only after its parent has been made.
bool prepare(const QString& folder) {
    // The folder holds the customers' addresses and labels.
    return PrivateFolders::make(folder) &&
           SafeFile::privateFolder(folder + QStringLiteral("/labels"));
}

QString standardBase() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base;
}

// The choice holds for the life of the process, whereas standardForReading() looks again at each
// call.
QString standard() {
    // A static local is initialised once, also when two threads ask at the same time.
    static const QString folder = [] {
        const QString dir = in(standardBase());
        prepare(dir);
        return dir;
    }();
    return folder;
}

QString standardForReading() {
    return located(standardBase());
}

} // namespace DataFolder
