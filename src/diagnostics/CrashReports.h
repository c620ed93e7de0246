#pragma once

#include <QString>

// Where the application keeps the crash reports it writes about itself, and how it names
// itself in them. Linux writes no report a program could read, so the application writes its
// own in the shape the reporter reads.
namespace CrashReports {

// The identifier in a report's header; only reports carrying it are sent.
inline const QString appIdentifier = QStringLiteral("stapelmaus");
// The image name of the executable in a report, whatever its file is called.
inline const QString executableImage = QStringLiteral("Stapelmaus");

// $XDG_STATE_HOME/Stapelmaus/DiagnosticReports (by default ~/.local/state/...).
QString folder();

} // namespace CrashReports
