/*
 * Tells an installed run from a build-folder run by the desktop entry beside the bin folder, with
 * an override that wins while it is set.
 */
#include "app/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Installation {
namespace {
std::optional<bool> forced;
}

bool isInstalledLayout(const QString& executablePath) {
    const QFileInfo executable(executablePath);
    QDir bin = executable.absoluteDir();
    if (bin.dirName() != QLatin1String("bin") || !bin.cdUp()) {
        return false;
    }
    return QFileInfo::exists(bin.filePath(QLatin1String(desktopEntry)));
}

bool runsInstalled() {
    if (forced) {
        return *forced;
    }
    // Worked out once, at the first unforced call, so the application object must exist by then.
    static const bool installed = isInstalledLayout(QCoreApplication::applicationFilePath());
    return installed;
}

void force(std::optional<bool> installed) {
    forced = installed;
}

} // namespace Installation
