#include "app/DisplayFallback.h"

#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <list>

namespace DisplayFallback {
namespace {

const QString offscreen = QStringLiteral("offscreen");

bool namesOffscreen(const QString& platforms) {
    const QStringList entries = platforms.split(u';', Qt::SkipEmptyParts);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [](const QString& entry) { return entry.section(u':', 0, 0) == offscreen; });
}

QString withFallback(const QString& platforms) {
    return namesOffscreen(platforms) ? platforms : platforms + u';' + offscreen;
}

// What Qt tries when nothing names a platform: Wayland first in a Wayland session, then X11.
QString qtDefault() {
    const bool wayland =
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
    return wayland ? QStringLiteral("wayland;xcb") : QStringLiteral("xcb");
}

} // namespace

QString offerOffscreen(int argc, char** argv) {
    // The changed arguments must outlive the application object, which keeps argv.
    static std::list<QByteArray> changed;
    QString asked;
    for (int at = 1; at + 1 < argc; ++at) {
        const QByteArray word(argv[at]);
        if (word != "-platform" && word != "--platform") continue;
        const QString value = QString::fromLocal8Bit(argv[at + 1]);
        if (value.isEmpty()) continue;
        asked = value;
        changed.push_back(withFallback(asked).toLocal8Bit());
        argv[at + 1] = changed.back().data();
    }
    // As Qt reads them: the last "-platform" wins over the variable.
    if (!asked.isEmpty()) return asked;
    asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (asked.isEmpty()) asked = qtDefault();
    qputenv("QT_QPA_PLATFORM", withFallback(asked).toLocal8Bit());
    return asked;
}

bool reached(const QString& asked) {
    return QGuiApplication::platformName() != offscreen || namesOffscreen(asked);
}

} // namespace DisplayFallback
