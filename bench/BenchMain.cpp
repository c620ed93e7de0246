#include "support/PrivateHome.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

// The main() of the benchmarks: an application object on the offscreen platform, so that
// the network stack, timers, coroutines and PDF drawing have their event loop and fonts.
int main(int argc, char** argv) {
    const PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
