#include "app/CommandLine.h"
#include "app/ModeServices.h"
#include "app/Modes.h"
#include "app/theme/BrandAssets.h"

#include <QApplication>

namespace {

QStringList argumentList(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i) {
        list << QString::fromLocal8Bit(argv[i]);
    }
    return list;
}

} // namespace

int main(int argc, char** argv) {
    const QStringList arguments = argumentList(argc, argv);
    const CommandLine::Plan plan = CommandLine::parse(arguments);

    Modes modes(builtModeServices());
    // A mode that ends without a window runs on machines without a display as well.
    if (!modes.mayShowWindows(plan) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stapelmaus"));
    QApplication::setApplicationVersion(QStringLiteral(STAPELMAUS_VERSION));
    // The fonts come first so that the PDF modes draw with them too.
    BrandAssets::registerFonts();

    const Modes::Outcome outcome = modes.run(plan, arguments);
    if (outcome.next == Modes::Next::exitNow) {
        return outcome.status;
    }
    return app.exec();
}
