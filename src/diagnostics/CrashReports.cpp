#include "diagnostics/CrashReports.h"

#include <QDir>

namespace CrashReports {

QString folder() {
    // The XDG rule: a relative value is invalid and is ignored.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/Stapelmaus/DiagnosticReports");
}

} // namespace CrashReports
