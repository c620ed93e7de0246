// Records two purchases on the data folder given and ends itself without any tidying up
// (SIGKILL) at the step of saving the second one that is named: "appended" (its tail line is
// synced), "writing" (the rewrite of the history file is about to write), "written" (the file
// is written, the tail not yet emptied). "quit" leaves the program normally right after the
// second purchase (its tail line is still written, the rewrite left to the next start), "none"
// after everything is saved.
#include "StoreFixture.h"
#include "support/AwaitTask.h"

#include <QCoreApplication>
#include <csignal>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) return 2;
    const QString folder = arguments[1];
    const QString step = arguments[2];

    Settings settings(folder + QStringLiteral("/s.conf"));
    StoreSetup setup;
    setup.arguments = QStringList{QStringLiteral("stapelmaus")};
    setup.settings = &settings;
    setup.dataDir = folder + QStringLiteral("/data");
    setup.predecessorSettings = folder + QStringLiteral("/none.conf");
    Store store(std::move(setup));
    StoreTestAccess::readHistoryAtStart(store);
    test_support::awaitTask(store.historyReady());
    test_support::awaitTask(store.historySaved());

    StoreTestAccess::recordPurchase(store, 11);
    test_support::awaitTask(store.historySaved());

    using Step = StoreTestAccess::HistoryStep;
    const Step chosen = step == u"appended"  ? Step::appended
                        : step == u"writing" ? Step::writing
                                             : Step::written;
    const bool ends = step == u"appended" || step == u"writing" || step == u"written";
    StoreTestAccess::onHistoryStep(store, [chosen, ends](Step reached) {
        if (ends && reached == chosen) ::kill(::getpid(), SIGKILL);
    });
    StoreTestAccess::recordPurchase(store, 12);
    if (step == u"quit") return 0;
    test_support::awaitTask(store.historySaved());
    return ends ? 3 : 0;
}
