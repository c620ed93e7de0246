#pragma once

#include <QString>

// Writes a crash report when the process dies of a fatal signal (SEGV, BUS, ILL, FPE, ABRT,
// TRAP), after an unhandled exception or a fatal Qt message. Everything that can be known
// before a crash is prepared by `install`; the signal handler only takes the backtrace, writes
// "Stapelmaus-<UTC time>-<pid>.ips" (mode 0600) into CrashReports::folder() with
// async-signal-safe calls and raises the signal again.
//
// A report holds no path but base names of the loaded images, and no host name, order,
// customer or credential: the reason is the fatal message or the exception's type only.
namespace CrashWriter {

// Call first thing in main. `version` is the application's version.
void install(const QString& version);

// Takes in the images loaded since install (plugins), so their frames are named too.
void refreshImages();

} // namespace CrashWriter
