#pragma once

#include <QByteArray>
#include <QString>

// Qt aborts the start, with a crash report, when no platform it tries can be reached: a
// display that is named but not running, a platform whose plugin is not installed, an unknown
// platform. Offered the offscreen platform as its last choice, it never aborts; the start then
// looks where Qt came out and decides whether it can go on without windows.
namespace DisplayFallback {

// Adds "offscreen" as the last platform Qt tries: to the value of every "-platform" argument
// (argv changes in place), else to QT_QPA_PLATFORM, else to the platforms Qt would try by
// itself. Nothing is added where offscreen is asked for already. Returns the platforms as
// asked, before the fallback ("xcb", "wayland;xcb", "foo"). Call it before the application
// object exists.
QString offerOffscreen(int argc, char** argv);

// Until endStart(): a fatal message of Qt ends the process with `status` after `text` on
// standard error, instead of an abort with a crash report. A platform that loads but cannot
// open its device (eglfs or minimalegl without a DRM device or EGL display) stops the making
// of the application object that way. Call it right before the application object is made.
void refuseFatalStart(const QByteArray& text, int status);
void endStart();

// Once the application object exists: whether it runs on a platform that was asked for, not
// on the fallback alone, and that platform reached its device: it has a screen (linuxfb
// without a framebuffer has none), and one that draws through Vulkan has a Vulkan instance
// (vkkhrdisplay without a Vulkan display would run with no window at all).
bool reached(const QString& asked);

} // namespace DisplayFallback
