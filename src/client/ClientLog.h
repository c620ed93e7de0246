#pragma once

#include <QString>
#include <functional>

// Diagnostic lines of the service client and the keychain. By default each line goes to
// standard error as "[Stapelmaus] " + line, in one write; the application may route them into
// its own log and tests may collect them. No line ever carries a credential.
void clientLog(const QString& line);

using ClientLogSink = std::function<void(const QString& line)>;
// Replaces where the lines go; an empty sink restores standard error. Not thread-safe: set it
// before the client is used.
void setClientLogSink(ClientLogSink sink);
