#include "diagnostics/SelfTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one test (re-reading the time zone for TZ).
class EnvGuard {
public:
    EnvGuard(const char* name, const QByteArray& value) : name(name) {
        if (const char* old = std::getenv(name)) saved = old;
        ::setenv(name, value.constData(), 1);
        ::tzset();
    }
    ~EnvGuard() {
        if (saved)
            ::setenv(name, saved->c_str(), 1);
        else
            ::unsetenv(name);
        ::tzset();
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

struct SelfTestRun {
    int status = -1;
    QStringList lines;
};

SelfTestRun runSelfTest() {
    SelfTestRun run;
    run.status = SelfTest::run([&](const QString& line) { run.lines << line; });
    return run;
}

QStringList selfTestFolders(const QString& tmp) {
    return QDir(tmp).entryList({QLatin1String(SelfTest::folderPrefix) + u'*'},
                               QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

// A full pass says exactly "ok" in every time zone and leaves no folder of its own behind,
// also beside a stale folder and a planted link of the old fixed name.
TEST(SelfTest, PassesInEveryTimeZoneAndCleansUp) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    EnvGuard tmpdir("TMPDIR", tmp.path().toUtf8());
    QTemporaryDir victim;
    ASSERT_TRUE(victim.isValid());
    const QString stale = tmp.path() + u'/' + QLatin1String(SelfTest::folderPrefix) +
                          QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(stale + QStringLiteral("/Stapelmaus")));
    const QString planted = tmp.path() + u'/' + QLatin1String(SelfTest::folderPrefix) + u'1';
    ASSERT_TRUE(QFile::link(victim.path(), planted));
    QFile keep(victim.path() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();

    for (const char* zone : {"UTC", "Pacific/Honolulu", "Pacific/Kiritimati", "Europe/Berlin"}) {
        SCOPED_TRACE(zone);
        EnvGuard tz("TZ", zone);
        const SelfTestRun run = runSelfTest();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.lines, QStringList{QStringLiteral("ok")});
        QStringList left = selfTestFolders(tmp.path());
        left.sort();
        EXPECT_EQ(left.size(), 2) << left.join(u' ').toStdString();
    }
    EXPECT_TRUE(QFile::exists(victim.path() + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QDir(stale + QStringLiteral("/Stapelmaus")).exists());
}

// When the private folder cannot be made (the temporary folder is a file), the data-folder
// check fails by its title, status 1.
TEST(SelfTest, FailureNamesTheCheckAndEndsWithOne) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString notAFolder = tmp.path() + QStringLiteral("/datei");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EnvGuard tmpdir("TMPDIR", notAFolder.toUtf8());
    const SelfTestRun run = runSelfTest();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines, QStringList{QStringLiteral("FEHLER: Umzug des Datenordners")});
}
