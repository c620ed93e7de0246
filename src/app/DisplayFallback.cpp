#include "app/DisplayFallback.h"

#include <QGuiApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <list>
#if QT_CONFIG(vulkan)
#include <QVulkanInstance>
#endif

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

namespace {

QtMessageHandler previousHandler = nullptr;
QByteArray refusalText;
int refusalStatus = 0;

void onStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        // Qt's own words first, for whoever looks into a log; then the seller's.
        const QByteArray own = message.toLocal8Bit() + '\n';
        std::fwrite(own.constData(), 1, size_t(own.size()), stderr);
        std::fwrite(refusalText.constData(), 1, size_t(refusalText.size()), stderr);
        std::fflush(stderr);
        // Nothing of the half-made application may run its destructors.
        std::_Exit(refusalStatus);
    }
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

// A platform whose windows are Vulkan surfaces on a display of its own.
bool drawsThroughVulkan(const QString& platform) {
    return platform == QLatin1String("vkkhrdisplay");
}

bool vulkanAvailable() {
#if QT_CONFIG(vulkan)
    QVulkanInstance instance;
    return instance.create();
#else
    return false;
#endif
}

} // namespace

void refuseFatalStart(const QByteArray& text, int status) {
    refusalText = text;
    refusalStatus = status;
    previousHandler = qInstallMessageHandler(onStartMessage);
}

void endStart() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

bool reached(const QString& asked) {
    const QString platform = QGuiApplication::platformName();
    if (platform == offscreen) return namesOffscreen(asked);
    if (QGuiApplication::screens().isEmpty()) return false;
    return !drawsThroughVulkan(platform) || vulkanAvailable();
}

} // namespace DisplayFallback
