/*
 * Starts programs that die on purpose in a process of their own and then examines from outside
 * what the crash left behind. Each crash test gives the child a temporary folder as its home,
 * takes the raw wait status from runWithHome() and hands the same folder to
 * expectOneReadableReport(). That helper finds the report below the home folder, checks access
 * rights and private details, and parses the text back. The tests of the application itself are
 * built just when STAPELMAUS_EXE is defined.
 */
#include "diagnostics/CrashReporter.h"
#include "diagnostics/CrashReports.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

// Runs the program with HOME set to `home` (and no XDG_STATE_HOME); the wait status.
int runWithHome(const QString& program, const QStringList& arguments, const QString& home) {
    QList<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        // An inherited XDG_STATE_HOME would by convention win over HOME/.local/state, where the
        // checks look. The "=" in the prefixes keeps other variables whose names merely begin
        // alike.
        if (entry.startsWith("HOME=") || entry.startsWith("XDG_STATE_HOME=")) continue;
        env << entry;
    }
    env << "HOME=" + QFile::encodeName(home);
    std::vector<char*> envp;
    // The pointers lead into buffers owned by env, so env must stay alive and unchanged until the
    // spawn has returned; args and argv below follow the same rule.
    for (QByteArray& entry : env)
        envp.push_back(entry.data());
    // posix_spawn gets no lengths: a null pointer ends each of the two lists.
    envp.push_back(nullptr);
    QList<QByteArray> args{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        args << argument.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // No PATH search takes place, so the program must be given by its path. The -1 does not count
    // as death by a signal on Linux, so the callers' WIFSIGNALED check fails.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The reason of the one report; `expected` must be part of it.
void expectOneReadableReport(const QString& home,
                             const QString& expected = QStringLiteral("Absturztest")) {
    const QString folder = home + QStringLiteral("/.local/state/Stapelmaus/DiagnosticReports");
    // Hidden files are listed too, so a leftover dot file beside the report breaks the count of
    // one.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // ASSERT_ leaves just this helper; the calling test goes on after it.
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    // Stapelmaus-2026-03-10-120000-4711.ips would match, for example; the anchors refuse anything
    // before or after it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^Stapelmaus-\d{4}-\d\d-\d\d-\d{6}-\d+\.ips$)"))
                    .match(files[0])
                    .hasMatch())
        << files[0].toStdString();
    const QString path = folder + u'/' + files[0];
    struct stat info {};
    // The folder was made by the crash itself, private like the report.
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file type: a folder's mode 040700 becomes 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(home)) << "the home folder must not appear";
    EXPECT_FALSE(text.contains(QStringLiteral(STAPELMAUS_SOURCE_DIR)));
    const QString host = QSysInfo::machineHostName();
    // A host name of three characters or fewer could turn up in the text by chance.
    if (host.size() > 3) {
        EXPECT_FALSE(text.contains(host));
    }

    const auto report = CrashReporter::report(text, CrashReports::appIdentifier);
    ASSERT_TRUE(report.has_value()) << text.left(400).toStdString();
    const JsonValue& meta = report->first;
    ASSERT_TRUE(meta.find(QLatin1StringView("signal")));
    // 6 is SIGABRT, the signal the tests also read from the wait status.
    EXPECT_EQ(meta.find(QLatin1StringView("signal"))->toInteger(), 6);
    const JsonValue* reason = meta.find(QLatin1StringView("terminationReason"));
    ASSERT_TRUE(reason && reason->string());
    EXPECT_TRUE(reason->string()->contains(expected)) << reason->string()->toStdString();
    EXPECT_TRUE(meta.find(QLatin1StringView("binaryUUID")));
    const JsonValue::Array* stack = report->second.array();
    ASSERT_TRUE(stack && !stack->empty());
    // One frame of the application is enough; frames without a binary name are passed over.
    bool namesApplication = false;
    for (const JsonValue& frame : *stack) {
        const JsonValue* name = frame.find(QLatin1StringView("binaryName"));
        namesApplication = namesApplication || (name && name->string() &&
                                                *name->string() == QStringLiteral("Stapelmaus"));
    }
    EXPECT_TRUE(namesApplication);
}

} // namespace

// A fatal error leaves exactly one private report that the reporter reads back.
TEST(CrashWriter, FatalErrorLeavesOneReadableReport) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const int status = runWithHome(QStringLiteral(CRASH_CHILD), {}, home.path());
    // WTERMSIG has a meaning only after WIFSIGNALED has said yes, hence the ASSERT before it.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    expectOneReadableReport(home.path());
}

// An exception nobody catches is reported by its type only: its text may name an order or a
// customer.
TEST(CrashWriter, UnhandledExceptionIsReportedByItsTypeOnly) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const int status =
        runWithHome(QStringLiteral(CRASH_CHILD), {QStringLiteral("--throw")}, home.path());
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    expectOneReadableReport(home.path(),
                            QStringLiteral("Unbehandelte Ausnahme: std::runtime_error"));
    const QString folder =
        home.path() + QStringLiteral("/.local/state/Stapelmaus/DiagnosticReports");
    // The helper accepts a reason that merely contains the type, so text following it would pass
    // there. This searches the raw bytes of the whole report. An empty folder would skip the loop,
    // but the helper has then already failed the test.
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_FALSE(text.contains("Greta")) << name.toStdString();
        EXPECT_FALSE(text.contains("Bestellung")) << name.toStdString();
    }
}

#ifdef STAPELMAUS_EXE
#include <QProcess>

// The application's own crash test: it dies of SIGABRT and leaves one readable report.
TEST(CrashWriter, TheApplicationsCrashTestLeavesOneReport) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const int status =
        runWithHome(QStringLiteral(STAPELMAUS_EXE), {QStringLiteral("--crash-test")}, home.path());
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    expectOneReadableReport(home.path());
}

// "--selftest" of the executable: exactly "ok" and status 0, in time zones far apart.
TEST(SelfTestMode, ExecutableSaysOkInEveryTimeZone) {
    for (const char* zone : {"UTC", "Pacific/Honolulu"}) {
        QProcess process;
        // setProcessEnvironment replaces the whole environment, so TZ is changed in a copy of the
        // current one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(STAPELMAUS_EXE), {QStringLiteral("--selftest")});
        ASSERT_TRUE(process.waitForFinished(60000)) << zone;
        // The exit code is valid only after a normal exit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << zone;
        EXPECT_EQ(process.exitCode(), 0) << zone;
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray("ok\n")) << zone;
    }
}
#endif
