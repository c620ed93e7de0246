#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(SingleInstance, SecondClaimHandsOverToTheFirst) {
    QTemporaryDir runtime;
    SingleInstance first(QStringLiteral("/home/a/.local/share/Stapelmaus"), runtime.path());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    // The second start blocks while it waits for the answer, so it runs on its own thread
    // while this one answers.
    SingleInstance::Claim second = SingleInstance::Claim::failed;
    std::unique_ptr<QThread> starter(QThread::create([&] {
        SingleInstance other(QStringLiteral("/home/a/.local/share/Stapelmaus"), runtime.path());
        second = other.claim();
    }));
    starter->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return starter->isFinished(); }, 60000));
    EXPECT_EQ(second, SingleInstance::Claim::handedOver);
    EXPECT_EQ(asked.count(), 1);

    // Another data folder is another instance.
    SingleInstance elsewhere(QStringLiteral("/home/b/.local/share/Stapelmaus"), runtime.path());
    EXPECT_EQ(elsewhere.claim(), SingleInstance::Claim::first);
}

// A demo and a real start never hand over to each other, in either order: the running one
// opens nothing, the second learns that the other mode runs.
TEST(SingleInstance, ADemoAndARealStartNeverHandOver) {
    using Mode = SingleInstance::Mode;
    for (const Mode running : {Mode::demo, Mode::real}) {
        QTemporaryDir runtime;
        SingleInstance first(QStringLiteral("/data"), runtime.path());
        ASSERT_EQ(first.claim(running), SingleInstance::Claim::first);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        const auto secondStart = [&](Mode mode) {
            SingleInstance::Claim second = SingleInstance::Claim::failed;
            std::unique_ptr<QThread> starter(QThread::create([&] {
                SingleInstance other(QStringLiteral("/data"), runtime.path());
                second = other.claim(mode);
            }));
            starter->start();
            EXPECT_TRUE(QTest::qWaitFor([&] { return starter->isFinished(); }, 60000));
            return second;
        };
        const Mode other = running == Mode::demo ? Mode::real : Mode::demo;
        EXPECT_EQ(secondStart(other), SingleInstance::Claim::otherMode);
        EXPECT_EQ(asked.count(), 0);
        EXPECT_EQ(secondStart(running), SingleInstance::Claim::handedOver);
        EXPECT_EQ(asked.count(), 1);
    }
}

TEST(SingleInstance, FirstAgainAfterTheHolderIsGone) {
    QTemporaryDir runtime;
    {
        SingleInstance first(QStringLiteral("/data"), runtime.path());
        ASSERT_EQ(first.claim(), SingleInstance::Claim::first);
    }
    SingleInstance next(QStringLiteral("/data"), runtime.path());
    EXPECT_EQ(next.claim(), SingleInstance::Claim::first);
}

// Without a runtime folder the lock lies in a folder of the shared temporary folder: used only
// when it is a real folder of this user that nobody else may enter, else nothing is claimed
// there.
TEST(SingleInstance, TheSharedFallbackFolderMustBeOursAlone) {
    QTemporaryDir shared;
    QTemporaryDir elsewhere;
    const QString folder =
        shared.filePath(QStringLiteral("stapelmaus-runtime-") + QString::number(::geteuid()));
    const QByteArray native = QFile::encodeName(folder);
    const struct {
        const char* what;
        std::function<bool()> make;
        bool usable;
    } cases[] = {
        {"made fresh", [] { return true; }, true},
        {"made fresh under a strict umask",
         [] {
             ::umask(0177);
             return true;
         },
         true},
        {"ours and closed", [&] { return ::mkdir(native.constData(), 0700) == 0; }, true},
        {"open to others",
         [&] {
             return ::mkdir(native.constData(), 0700) == 0 &&
                    ::chmod(native.constData(), 0777) == 0;
         },
         false},
        {"a link to a folder of ours",
         [&] {
             return ::symlink(QFile::encodeName(elsewhere.path()).constData(),
                              native.constData()) == 0;
         },
         false},
        {"a plain file", [&] { return QFile(folder).open(QIODevice::WriteOnly); }, false},
        {"another user's",
         [&] {
             // Only root can hand a folder to another user; elsewhere the case is left out.
             return ::mkdir(native.constData(), 0700) == 0 &&
                    (::chown(native.constData(), 65534, 65534) == 0 || ::geteuid() != 0);
         },
         ::geteuid() != 0},
    };
    const mode_t previousMask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(native.constData());
        QDir(folder).removeRecursively();
        ASSERT_TRUE(c.make());
        const auto instance =
            SingleInstance::inSharedFolder(QStringLiteral("/data"), shared.path());
        ::umask(022);
        if (c.usable) {
            EXPECT_TRUE(instance->refusal().isEmpty()) << instance->refusal().toStdString();
            EXPECT_EQ(instance->claim(), SingleInstance::Claim::first);
            struct stat info {};
            ASSERT_EQ(::lstat(native.constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0700u);
        } else {
            EXPECT_FALSE(instance->refusal().isEmpty());
            EXPECT_EQ(instance->claim(), SingleInstance::Claim::failed);
            EXPECT_FALSE(instance->hold());
        }
    }
    ::umask(previousMask);
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// A command-line mode that rewrites data holds the same lock, and never makes the running
// application open its window.
TEST(SingleInstance, HoldingTheLockAsksNothingAndFailsWhileTheAppRuns) {
    QTemporaryDir runtime;
    auto first = std::make_unique<SingleInstance>(QStringLiteral("/data"), runtime.path());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::first);
    QSignalSpy asked(first.get(), &SingleInstance::activationRequested);
    SingleInstance probe(QStringLiteral("/data"), runtime.path());
    EXPECT_FALSE(probe.hold());
    QTest::qWait(50);
    EXPECT_EQ(asked.count(), 0);
    first.reset();
    EXPECT_TRUE(probe.hold());
    SingleInstance app(QStringLiteral("/data"), runtime.path());
    EXPECT_FALSE(app.hold());
}

// Two demo starts with the same data folder: the second ends at once with 0 and the first
// shows its window again. A real start beside the demo ends with 1 and says why.
TEST(SingleInstance, SecondStartOfTheApplicationEndsAndShowsTheFirst) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(STAPELMAUS_EXECUTABLE), {QStringLiteral("--demo")});
    ASSERT_TRUE(first.waitForStarted());
    // The first one is ready once its socket exists.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !QDir(home.filePath(QStringLiteral("run")))
                        .entryList({QStringLiteral("*.socket")}, QDir::System)
                        .isEmpty();
        },
        60000));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(STAPELMAUS_EXECUTABLE), {QStringLiteral("--demo")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    QProcess real;
    real.setProcessEnvironment(environment);
    real.start(QStringLiteral(STAPELMAUS_EXECUTABLE), QStringList());
    ASSERT_TRUE(real.waitForFinished(60000));
    EXPECT_EQ(real.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(real.exitCode(), 1);
    const QString said = QString::fromUtf8(real.readAllStandardError());
    EXPECT_TRUE(said.contains(SingleInstance::otherModeRuns(SingleInstance::Mode::real)))
        << said.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(10000)) {
        first.kill();
        first.waitForFinished();
    }
}

} // namespace
