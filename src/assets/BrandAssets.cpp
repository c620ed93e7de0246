/*
 * Finds the shipped fonts and the logo on disk and hands them to Qt. registerFonts() and logo()
 * both ask file(), which runs locate() over resourceFolders(), so they share one search order. A
 * missing file travels back as an empty optional, which the two turn into a skipped family or an
 * absent logo.
 */
#include "assets/BrandAssets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>

namespace BrandAssets {

QStringList fontFamilies() {
    return {QStringLiteral("Fredoka"), QStringLiteral("Figtree")};
}

QString installedDataFolder(const QString& executableFolder) {
    // cleanPath folds the ".." in the text alone: "/usr/bin" gives "/usr/share/stapelmaus",
    // whether or not that folder exists.
    return QDir::cleanPath(executableFolder + QStringLiteral("/../share/stapelmaus"));
}

QStringList resourceFolders() {
    QStringList folders;
    // applicationDirPath() needs the application object; without one, only the source tree's
    // folder is searched.
    if (QCoreApplication::instance()) {
        folders << installedDataFolder(QCoreApplication::applicationDirPath());
    }
    folders << QStringLiteral(STAPELMAUS_RESOURCES_DIR);
    return folders;
}

std::optional<QString> locate(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo::exists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

namespace {

std::optional<QString> file(const QString& name) {
    return locate(name, resourceFolders());
}

} // namespace

void registerFonts() {
    for (const QString& family : fontFamilies()) {
        const auto regular = file(QStringLiteral("fonts/%1.ttf").arg(family));
        if (!regular) {
            continue;
        }
        QFontDatabase::addApplicationFont(*regular);
        // The weights beside the regular cut give real medium and semibold texts instead
        // of ones the renderer would thicken itself.
        const QDir folder = QFileInfo(*regular).dir();
        // The pattern wants a hyphen, so "Fredoka.ttf" does not match "Fredoka-*.ttf" and is not
        // registered twice.
        const QStringList cuts =
            folder.entryList({family + QStringLiteral("-*.ttf")}, QDir::Files, QDir::Name);
        for (const QString& cut : cuts) {
            QFontDatabase::addApplicationFont(folder.filePath(cut));
        }
    }
}

const std::optional<QImage>& logo() {
    // The static is initialised once, also under concurrent first calls. An absent result is kept
    // too, so a file added later is not noticed.
    static const std::optional<QImage> image = []() -> std::optional<QImage> {
        const auto path = file(QStringLiteral("maus.png"));
        if (!path) {
            return std::nullopt;
        }
        QImageReader reader(*path);
        QImage loaded = reader.read();
        if (loaded.isNull()) {
            return std::nullopt;
        }
        return loaded;
    }();
    return image;
}

} // namespace BrandAssets
