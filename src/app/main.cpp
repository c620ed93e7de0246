#include "app/CommandLine.h"
#include "app/DisplayFallback.h"
#include "app/GermanQt.h"
#include "app/LightLook.h"
#include "app/Modes.h"
#include "app/SingleInstance.h"
#include "app/StapelmausApp.h"
#include "app/Usage.h"
#include "app/Wiring.h"
#include "assets/BrandAssets.h"
#include "model/SafeFile.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

namespace {

QStringList argumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        // File names are bytes: a name that is not UTF-8 must come back unchanged.
        list << SafeFile::decodeName(QByteArray(argv[i]));
    }
    return list;
}

// On standard error always (a start from a terminal or a script); in a window, too, where
// there is a screen to show it on.
void tellSeller(const QString& text) {
    std::fputs(("stapelmaus: " + text + u'\n').toUtf8().constData(), stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")) {
        QMessageBox::information(nullptr, QStringLiteral("Stapelmaus"), text);
    }
}

int refuse(const CommandLine::Answer& refusal) {
    std::fputs(refusal.text.toUtf8().constData(), stderr);
    return refusal.status;
}

} // namespace

int main(int argc, char** argv) {
    const QStringList arguments = argumentList(argc, argv);
    // Before the crash writer and the application object: "--help" and a mistyped switch
    // need neither a display nor any of the seller's folders.
    if (const auto answer =
            CommandLine::answerBeforeStart(arguments, QStringLiteral(STAPELMAUS_VERSION))) {
        std::fputs(answer->text.toUtf8().constData(), answer->toErrors ? stderr : stdout);
        return answer->status;
    }
    installCrashReports(QStringLiteral(STAPELMAUS_VERSION));
    const CommandLine::Plan plan = CommandLine::parse(arguments);

    Modes modes(builtModeServices());
    // A mode that ends without a window runs on machines without a display as well; so do
    // the background renders, which then end the process without the windows beside them.
    // Only the packing station itself needs a display: Qt would abort without one.
    const bool rendersAlone = plan.fixture || plan.stress || plan.packList;
    bool windowless = false;
    if (modes.mayShowWindows(plan) && !CommandLine::displayAvailable(arguments)) {
        if (!rendersAlone) return refuse(CommandLine::noDisplay());
        windowless = true;
    }
    if (windowless ||
        (!modes.mayShowWindows(plan) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A display that is named but cannot be reached is found out only by trying it.
    const QString platforms = DisplayFallback::offerOffscreen(argc, argv);

    // A platform that loads but cannot open its device ends the start in Qt's constructor:
    // said like any display that cannot be reached, without a crash report.
    const CommandLine::Answer unreachable = CommandLine::displayUnreachable(platforms);
    DisplayFallback::refuseFatalStart(unreachable.text.toUtf8(), unreachable.status);
    QApplication app(argc, argv);
    DisplayFallback::endStart();
    if (modes.mayShowWindows(plan) && !windowless && !DisplayFallback::reached(platforms)) {
        if (!rendersAlone) {
            const int status = refuse(unreachable);
            // A platform that loaded without its device (linuxfb without a framebuffer,
            // vkkhrdisplay without Vulkan) is left as it is: taking it down runs the code of a
            // half-made platform.
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                std::fflush(stderr);
                std::_Exit(status);
            }
            return status;
        }
        windowless = true;
    }
    QApplication::setApplicationName(QStringLiteral("Stapelmaus"));
    QApplication::setApplicationVersion(QStringLiteral(STAPELMAUS_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("stapelmaus"));
    // Before any window or dialog exists, so that each speaks German on any system locale.
    GermanQt::install(app);
    // The fonts come first so that the PDF modes draw with them too.
    BrandAssets::registerFonts();

    const Modes::Outcome outcome = modes.run(plan, arguments);
    if (outcome.next == Modes::Next::exitNow) {
        return outcome.status;
    }
    if (outcome.next == Modes::Next::eventLoopOnly) {
        return app.exec();
    }
    if (windowless) {
        return modes.running() > 0 ? app.exec() : outcome.status;
    }

    // One instance per data folder: a second start shows the first one's window and ends.
    // A background render keeps running without windows then, so it never shares the data.
    const auto instance = SingleInstance::forThisUser();
    const SingleInstance::Mode mode = arguments.contains(QStringLiteral("--demo"))
                                          ? SingleInstance::Mode::demo
                                          : SingleInstance::Mode::real;
    const SingleInstance::Claim claim = instance->claim(mode);
    if (claim != SingleInstance::Claim::first) {
        if (modes.running() > 0) {
            return app.exec();
        }
        if (!instance->refusal().isEmpty()) {
            tellSeller(QStringLiteral("Kein Start: ") + instance->refusal());
            return 1;
        }
        if (claim == SingleInstance::Claim::otherMode) {
            tellSeller(SingleInstance::otherModeRuns(mode));
            return 1;
        }
        if (claim == SingleInstance::Claim::failed) {
            std::fputs(
                "[Stapelmaus] Eine laufende Stapelmaus antwortet nicht; kein zweiter Start.\n",
                stderr);
            return 1;
        }
        return 0;
    }

    applyLightLook(app);
    StapelmausApp stapelmaus(builtSceneParts(Settings::shared()));
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &stapelmaus,
                     &StapelmausApp::openMain);
    stapelmaus.launch();
    return app.exec();
}
