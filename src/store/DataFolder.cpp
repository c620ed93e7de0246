#include "store/DataFolder.h"

#include "store/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

namespace {

bool entryExists(const QString& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path.toStdString(), ec));
}

} // namespace

namespace DataFolder {

QString in(const QString& base) {
    const QString fresh = base + QStringLiteral("/Stapelmaus");
    const QString old = base + QStringLiteral("/Brunsel");
    if (entryExists(fresh) || !entryExists(old)) return fresh;
    std::error_code ec;
    std::filesystem::rename(old.toStdString(), fresh.toStdString(), ec);
    if (!ec) return fresh;
    log(QStringLiteral("Umzug des Datenordners fehlgeschlagen, nutze weiter ") + old +
        QStringLiteral(": ") + QString::fromStdString(ec.message()));
    return old;
}

bool prepare(const QString& folder) {
    return QDir().mkpath(folder + QStringLiteral("/labels"));
}

QString standard() {
    // A static local is initialised once, also when two threads ask at the same time.
    static const QString folder = [] {
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
        const QString dir = in(base);
        prepare(dir);
        return dir;
    }();
    return folder;
}

} // namespace DataFolder
