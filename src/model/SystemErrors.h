#pragma once

#include <QString>
#include <system_error>

class QFileDevice;

// German texts for the file-system errors the application reports. The system's own texts
// follow the process's locale (English under LANG=C), so the common causes have texts of
// their own; the system's text remains only for the rare rest.
namespace SystemErrors {

// The text of an errno value.
QString text(int error);
QString text(const std::error_code& error);
// The text of a file device's last error: its system cause where one can be told, else the
// kind of operation that failed.
QString text(const QFileDevice& file);

} // namespace SystemErrors
