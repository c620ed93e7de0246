#pragma once

#include <QString>
#include <optional>

// Whether the program runs as the installed application (put in place by `cmake --install`
// with its desktop entry) or from a build folder. The update check, the crash reporter and
// notification clicks start only when installed.
namespace Installation {

// The desktop entry an installation puts beside the executable's prefix.
inline constexpr const char* desktopEntry = "share/applications/stapelmaus.desktop";

// True when `executablePath` is <prefix>/bin/<name> and <prefix> holds the desktop entry.
bool isInstalledLayout(const QString& executablePath);

// For this process: the forced answer when set, else the layout of the running executable.
bool runsInstalled();

// Tests decide the answer; nothing gives the layout's answer back.
void force(std::optional<bool> installed);

} // namespace Installation
