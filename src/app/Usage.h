#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What a start answers from its arguments alone, before the application object exists: the
// usage text, the version, or a refusal of what the program does not understand. Nothing
// here needs a display, the keyring or the data folder, so a mistyped switch on a machine
// without a desktop ends with a message instead of a crash report.
namespace CommandLine {

struct Answer {
    int status = 0;
    // Written as it is; it ends in a line break.
    QString text;
    // Standard error instead of standard output.
    bool toErrors = false;
    bool operator==(const Answer&) const = default;
};

// The short German usage text: every command the program knows.
QString usage();

// Nothing when the start goes on; otherwise what to print and the exit status: "--help"
// (0), "--version" (0), or a refusal (2) of an unknown option, a stray word, a switch that
// lacks its arguments, or "--onboarding" without "--demo". `arguments[0]` is the program.
std::optional<Answer> answerBeforeStart(const QStringList& arguments, const QString& version);

// Whether Qt will find a display for windows: a platform named by "-platform" or
// QT_QPA_PLATFORM that needs none (offscreen, minimal, …), or the X11 or Wayland display it
// needs. Without one, Qt would abort the start with a crash report of its own.
bool displayAvailable(const QStringList& arguments);

// The refusal of a start that needs windows where there is no display (status 2).
Answer noDisplay();

// The same where a display is named but none of the platforms `asked` ("xcb", "wayland;xcb")
// could be reached (status 2).
Answer displayUnreachable(const QString& asked);

} // namespace CommandLine
