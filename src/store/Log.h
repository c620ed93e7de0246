#pragma once

#include <QString>

// Writes one diagnostic line "[Stapelmaus] " + message to standard error in one write (or to
// the sink set with setClientLogSink), so that lines from several threads never interleave.
// Nothing is shown to the user.
void log(const QString& message);
