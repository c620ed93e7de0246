#pragma once

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

// Helpers for tests that need a process of their own or answer a modal dialog.
namespace test_support {

struct ChildRun {
    int exitCode = -1;
    QByteArray output;
};

// `environment` for a child of this test program: CTest may run this program in shards
// (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), and a child inheriting them would run
// only its share of the tests it was started for.
inline QProcessEnvironment unsharded(QProcessEnvironment environment) {
    environment.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    environment.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    return environment;
}

// Runs the disabled tests that match `filter` in a child of this test program, in
// `environment`.
inline ChildRun runChildTests(const QProcessEnvironment& environment, const QString& filter) {
    QProcess child;
    child.setProcessEnvironment(unsharded(environment));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filter});
    if (!child.waitForFinished(60000)) return {};
    return {child.exitCode(), child.readAll()};
}

// The same in a child whose session bus does not exist (so no keyring answers), with `home`
// as its home and data folders.
inline ChildRun runWithoutKeyring(const QString& home, const QString& filter) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-bus");
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/config");
    environment.insert("XDG_DATA_HOME", home + "/data");
    return runChildTests(environment, filter);
}

// Closes the next modal dialog that opens, accepting or cancelling it.
inline void answerNextDialog(bool accept) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, accept] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            accept ? dialog->accept() : dialog->reject();
            timer->deleteLater();
        }
    });
    timer->start(50);
}

} // namespace test_support
