/*
 * Checks how the data folder is chosen under a base path and how a log line reaches standard
 * error. Each folder test builds its own temporary base, plants files under the old or the new
 * folder name, and compares the returned path with what then lies on disk. One lookup may move the
 * old folder, the other only reports where the data is; neither creates a folder when there is
 * none. The failed move is seen through captured standard error.
 */
#include "store/DataFolder.h"

#include "StderrCapture.h"
#include "store/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The ASSERT leaves only this helper, so after a failed open the calling test runs on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(DataFolder, MovesThePredecessorsFolderOnce) {
    QTemporaryDir base;
    touch(base.filePath(QStringLiteral("Brunsel/labels/1.pdf")));
    const QString dir = DataFolder::in(base.path());
    EXPECT_EQ(dir, base.filePath(QStringLiteral("Stapelmaus")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/labels/1.pdf")));
    EXPECT_FALSE(QFileInfo::exists(base.filePath(QStringLiteral("Brunsel"))));

    // With the new folder in place, an old one that turns up again is neither moved nor merged.
    touch(base.filePath(QStringLiteral("Brunsel/labels/2.pdf")));
    EXPECT_EQ(DataFolder::in(base.path()), dir);
    EXPECT_TRUE(QFile::exists(base.filePath(QStringLiteral("Brunsel/labels/2.pdf"))));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/labels/2.pdf")));
}

TEST(DataFolder, NeitherFolderCreatesNothingUntilPrepared) {
    QTemporaryDir base;
    const QString dir = DataFolder::in(base.path());
    EXPECT_EQ(dir, base.filePath(QStringLiteral("Stapelmaus")));
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_TRUE(DataFolder::prepare(dir));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/labels")).isDir());
}

TEST(DataFolder, AReaderFindsTheFolderWithoutMovingOrCreatingIt) {
    QTemporaryDir base;
    EXPECT_EQ(DataFolder::located(base.path()), base.filePath(QStringLiteral("Stapelmaus")));
    EXPECT_TRUE(QDir(base.path()).isEmpty());
    touch(base.filePath(QStringLiteral("Brunsel/versendet.json")));
    EXPECT_EQ(DataFolder::located(base.path()), base.filePath(QStringLiteral("Brunsel")));
    EXPECT_FALSE(QFileInfo::exists(base.filePath(QStringLiteral("Stapelmaus"))));
    // With both folders there, the new name wins, even while it is empty.
    QDir().mkpath(base.filePath(QStringLiteral("Stapelmaus")));
    EXPECT_EQ(DataFolder::located(base.path()), base.filePath(QStringLiteral("Stapelmaus")));
}

// The rename fails when only the new name is too long for a path; root passes every
// permission check, so this is the failure the test can force anywhere.
TEST(DataFolder, AFailedMoveKeepsThePredecessorsFolder) {
    QTemporaryDir tmp;
    QString base = tmp.path();
    // With Linux's PATH_MAX of 4096, which counts the closing NUL, 4086 + 8 + 1 = 4095 fits and
    // 4086 + 11 + 1 = 4098 does not. size() counts UTF-16 units, which equal bytes only while the
    // temporary path is ASCII.
    const int target = 4086; // base + "/Brunsel" fits in PATH_MAX, base + "/Stapelmaus" does not
    while (base.size() < target) {
        // The 1 is for the slash; 200 keeps each name below the usual limit of 255 bytes.
        const int room = target - int(base.size()) - 1;
        base += u'/' + QString(qMin(room, 200), u'd');
        ASSERT_TRUE(QDir().mkpath(base));
    }
    ASSERT_EQ(base.size(), target);
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/Brunsel")));

    // Must start before the lookup, which logs the failure while it runs.
    StderrCapture capture;
    const QString dir = DataFolder::in(base);
    const QStringList logged = capture.linesWith(QStringLiteral("Umzug des Datenordners"));
    EXPECT_EQ(dir, base + QStringLiteral("/Brunsel"));
    EXPECT_TRUE(QFileInfo::exists(dir));
    ASSERT_EQ(logged.size(), 1) << capture.finish().toStdString();
    // The expected text stops after the colon, so the reason that follows may vary by system.
    EXPECT_TRUE(logged[0].startsWith(
        QStringLiteral("[Stapelmaus] Umzug des Datenordners fehlgeschlagen, nutze weiter ") + base +
        QStringLiteral("/Brunsel: ")))
        << logged[0].toStdString();
    EXPECT_TRUE(capture.finish().endsWith(u'\n'));
}

TEST(Log, WritesOneLineToStandardError) {
    StderrCapture capture;
    // The dash and umlauts make the comparison fail if the text is not written as UTF-8.
    log(QStringLiteral("geladen: 4 Bestellungen – äö"));
    EXPECT_EQ(capture.finish(), QStringLiteral("[Stapelmaus] geladen: 4 Bestellungen – äö\n"));
}
