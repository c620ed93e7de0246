/*
 * Runs child processes for the tests and hands back what they left behind. Both ways of starting
 * the program end in one helper, which prepares a copy of the environment, waits up to two minutes
 * and kills a child that is still running. The byte variant puts a shell in between, while the
 * tool runner keeps the test's own environment and returns standard output alone.
 */
#include "RunStapelmaus.h"

#include <QProcess>

namespace {

// Starts the program with or without a display and waits for its end.
Finished runWith(const QString& program, const QStringList& arguments, bool screen,
                 const QString& folder = {}, const QMap<QString, QString>& extra = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (screen) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // An inherited offscreen platform would also count as a screen, so it goes along with the
        // two display variables.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            environment.remove(QString::fromLatin1(name));
        }
    }
    // Applied last, so a caller's value wins over the display choice above.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        // Also reached when the program could not be started; the default result carries status
        // -1.
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

Finished runStapelmaus(const QStringList& arguments, bool screen,
                       const QMap<QString, QString>& environment) {
    return runWith(QStringLiteral(STAPELMAUS_EXECUTABLE), arguments, screen, {}, environment);
}

Finished runStapelmausBytes(const QList<QByteArray>& arguments, const QString& folder) {
    // QProcess passes arguments as text; the shell's printf gives back the exact bytes.
    QString script = QStringLiteral("exec \"$0\"");
    for (const QByteArray& argument : arguments) {
        QString escaped;
        // Each byte becomes three octal digits, so no quote or percent sign reaches the shell:
        // 0xE4 gives \344, and a following "1" gives \061 instead of lengthening the escape.
        for (const char c : argument)
            escaped += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
        script += QStringLiteral(" \"$(printf '%1')\"").arg(escaped);
    }
    // The first word after the script becomes $0; exec then replaces the shell, so the exit code
    // is the program's own.
    return runWith(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), script, QStringLiteral(STAPELMAUS_EXECUTABLE)}, false,
                   folder);
}

QString toolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}
