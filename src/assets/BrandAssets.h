#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

// The files that ship with the application: the two font families and the logo "maus.png".
// They are looked up first in the installed data folder (<prefix>/share/stapelmaus, beside
// the installed executable), then in the resources/ folder of the source tree the program
// was built from. Every file may be missing; nothing breaks then.
namespace BrandAssets {

// Families registered at start, in this order.
QStringList fontFamilies();

// Registers the font files of every family for this process only. Needs a QGuiApplication;
// call it once, before anything reads BrandFont's flags.
void registerFonts();

// The logo, loaded once on first use; absent when the file is missing or unreadable.
// May be read from any thread.
const std::optional<QImage>& logo();

// Where a resource (a relative path such as "maus.png" or "fonts/Fredoka.ttf") is found,
// or nothing. The first folder of `folders` holding it wins.
std::optional<QString> locate(const QString& name, const QStringList& folders);

// The folders searched by the functions above, in order.
QStringList resourceFolders();

// The installed data folder of an executable in <prefix>/bin: <prefix>/share/stapelmaus.
QString installedDataFolder(const QString& executableFolder);

} // namespace BrandAssets
