#include "assets/BrandAssets.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <benchmark/benchmark.h>

// The main() of the window benchmarks: a widget application on the offscreen platform with the
// brand fonts, so pages and panes measure and lay out as they do for the seller.
int main(int argc, char** argv) {
    const PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BrandAssets::registerFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
