#include "settings/Settings.h"

#include "model/SystemErrors.h"
#include "settings/PredecessorSettings.h"
#include "settings/SettingsFile.h"
#include "support/SmallDisk.h"
#include "support/SpecialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// Whatever the INI file gives back as text must come back with its type.
TEST(Settings, ValuesSurviveTheFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.conf"));
    const QByteArray packagings = R"([{"id":"C6","name":"C6, klein","grams":10}])";
    {
        Settings s(file);
        s.setInteger(QStringLiteral("crashWatermark"), 300000000026918077LL);
        s.setFlag(QStringLiteral("markShipped"), false);
        s.setFlag(QStringLiteral("labelCode"), true);
        s.setText(QStringLiteral("orderStates"), QStringLiteral("3,,5"));
        s.setText(QStringLiteral("printer"), QStringLiteral("Zebra \"GK420\" = 1"));
        s.setData(QStringLiteral("packagings"), packagings);
        s.setIntegers(QStringLiteral("deferred-2026-03-05"), {1001});
        s.setIntegers(QStringLiteral("deferred-2026-03-06"), {1001, -7, 4000000000LL});
        s.setIntegers(QStringLiteral("deferred-2026-03-07"), {});
        s.setTexts(QStringLiteral("separated-2026-03-05"), {QStringLiteral("greta|probst")});
        s.setTexts(QStringLiteral("separated-2026-03-06"),
                   {QStringLiteral("a, b"), QStringLiteral("c")});
        s.sync();
    }
    Settings s(file);
    EXPECT_EQ(s.integer(QStringLiteral("crashWatermark")), 300000000026918077LL);
    EXPECT_FALSE(s.flag(QStringLiteral("markShipped"), true));
    EXPECT_TRUE(s.flag(QStringLiteral("labelCode"), false));
    EXPECT_EQ(s.text(QStringLiteral("orderStates")), QStringLiteral("3,,5"));
    EXPECT_EQ(s.text(QStringLiteral("printer")), QStringLiteral("Zebra \"GK420\" = 1"));
    EXPECT_EQ(s.data(QStringLiteral("packagings")), packagings);
    EXPECT_EQ(s.integers(QStringLiteral("deferred-2026-03-05")), QList<qint64>{1001});
    EXPECT_EQ(s.integers(QStringLiteral("deferred-2026-03-06")),
              (QList<qint64>{1001, -7, 4000000000LL}));
    EXPECT_EQ(s.integers(QStringLiteral("deferred-2026-03-07")), QList<qint64>{});
    EXPECT_EQ(s.texts(QStringLiteral("separated-2026-03-05")), QStringList{"greta|probst"});
    EXPECT_EQ(s.texts(QStringLiteral("separated-2026-03-06")), (QStringList{"a, b", "c"}));
    EXPECT_EQ(s.integers(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(s.integers(QStringLiteral("printer")), std::nullopt);
}

// A file written by hand or by another program: plain texts everywhere.
TEST(Settings, ReadsPlainTextValues) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.conf"));
    writeText(
        file,
        "[General]\nmarkShipped=false\nfitToPage=1\norderStates=3,5\n"
        "deferred-2026-03-05=1001, 1002\nlabelCode=vielleicht\nwatermark=12345678901234567\n");
    Settings s(file);
    EXPECT_FALSE(s.flag(QStringLiteral("markShipped"), true));
    EXPECT_TRUE(s.flag(QStringLiteral("fitToPage")));
    EXPECT_TRUE(s.flag(QStringLiteral("labelCode"), true)); // not a flag: the fallback
    EXPECT_EQ(s.text(QStringLiteral("orderStates")), QStringLiteral("3,5"));
    EXPECT_EQ(s.integers(QStringLiteral("deferred-2026-03-05")), (QList<qint64>{1001, 1002}));
    EXPECT_EQ(s.integer(QStringLiteral("watermark")), 12345678901234567LL);
}

TEST(Settings, RegisteredDefaultsAreForTheRunOnly) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.conf"));
    Settings s(file);
    s.registerDefaults({{QStringLiteral("markShipped"), true},
                        {QStringLiteral("orderStates"), QStringLiteral("3")}});
    EXPECT_TRUE(s.flag(QStringLiteral("markShipped")));
    EXPECT_EQ(s.text(QStringLiteral("orderStates")), QStringLiteral("3"));
    EXPECT_FALSE(s.contains(QStringLiteral("markShipped")));
    s.setFlag(QStringLiteral("markShipped"), false);
    EXPECT_FALSE(s.flag(QStringLiteral("markShipped")));
    s.remove(QStringLiteral("markShipped"));
    EXPECT_TRUE(s.flag(QStringLiteral("markShipped")));
    s.sync();
    EXPECT_FALSE(Settings(file).contains(QStringLiteral("orderStates")));
}

// The catalogue's keys read as their type with their default from a fresh object, without
// anyone registering them; a stored value that is not of the type gives the default too.
TEST(Settings, CatalogueKeysReadAsTheirTypeWithTheirDefault) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.conf"));
    writeText(file, "[General]\nlabelCode=vielleicht\ncrashReportsSentUntil=1758400000.5\n");
    Settings s(file);
    EXPECT_TRUE(s.get(SettingsKeys::fitToPage));
    EXPECT_TRUE(s.get(SettingsKeys::labelCode));
    EXPECT_FALSE(s.get(SettingsKeys::packDuplex));
    EXPECT_EQ(s.get(SettingsKeys::orderStates), QStringLiteral("3"));
    EXPECT_EQ(s.get(SettingsKeys::supportAddress), QStringLiteral("support@billbee.io"));
    EXPECT_EQ(s.get(SettingsKeys::crashReportsSentUntil), 1758400000.5);
    EXPECT_EQ(s.get(SettingsKeys::packagings), QByteArray());
    EXPECT_FALSE(s.contains(SettingsKeys::fitToPage));

    s.set(SettingsKeys::fitToPage, false);
    s.set(SettingsKeys::packagings, QByteArrayLiteral("[{\"id\":\"C6\"}]"));
    s.sync();
    const Settings again(file);
    EXPECT_FALSE(again.get(SettingsKeys::fitToPage));
    EXPECT_EQ(again.get(SettingsKeys::packagings), QByteArrayLiteral("[{\"id\":\"C6\"}]"));
}

TEST(Settings, EveryWriteAndRemovalIsSignalled) {
    QTemporaryDir dir;
    Settings s(dir.filePath(QStringLiteral("s.conf")));
    Settings other(dir.filePath(QStringLiteral("s.conf")));
    QStringList seen;
    QObject::connect(&s, &Settings::changed, [&](const QString& key) { seen << key; });
    s.setText(QStringLiteral("printer"), QStringLiteral("A"));
    s.setText(QStringLiteral("printer"), QStringLiteral("A"));
    s.setFlag(QStringLiteral("fitToPage"), false);
    s.remove(QStringLiteral("printer"));
    s.remove(QStringLiteral("nothing"));
    EXPECT_EQ(seen, (QStringList{"printer", "printer", "fitToPage", "printer", "nothing"}));
    // A second object on the same file in the same process sees the writes at once.
    EXPECT_FALSE(other.flag(QStringLiteral("fitToPage"), true));
}

TEST(PredecessorSettings, CopiesMissingKeysOnce) {
    QTemporaryDir dir;
    const QString oldFile = dir.filePath(QStringLiteral("Brunsel.conf"));
    writeText(oldFile, "[General]\nprinter=Zebra\nmarkShipped=false\norderStates=\"3,5\"\n");
    Settings s(dir.filePath(QStringLiteral("s.conf")));
    s.setText(QStringLiteral("printer"), QStringLiteral("Eigener"));
    copyPredecessorSettings(s, oldFile);
    EXPECT_EQ(s.text(QStringLiteral("printer")), QStringLiteral("Eigener"));
    EXPECT_FALSE(s.flag(QStringLiteral("markShipped"), true));
    EXPECT_EQ(s.text(QStringLiteral("orderStates")), QStringLiteral("3,5"));
    EXPECT_TRUE(s.flag(QStringLiteral("migratedFromBrunsel")));

    writeText(oldFile, "[General]\nlpExtra=-o x\n");
    s.remove(QStringLiteral("markShipped"));
    copyPredecessorSettings(s, oldFile);
    EXPECT_FALSE(s.contains(QStringLiteral("lpExtra")));
    EXPECT_FALSE(s.contains(QStringLiteral("markShipped")));
}

// Missing, or larger than a settings file may be (sparse here, so that a read would cost its
// whole size in memory): nothing is read or copied, and the copy is not tried again.
TEST(PredecessorSettings, WithoutAUsablePredecessorOnlyTheMarkIsSet) {
    for (const bool tooLarge : {false, true}) {
        SCOPED_TRACE(tooLarge ? "too large" : "missing");
        QTemporaryDir dir;
        const QString oldFile = dir.filePath(QStringLiteral("Brunsel.conf"));
        if (tooLarge) {
            writeText(oldFile, "[General]\nprinter=Zebra\n");
            ASSERT_TRUE(QFile::resize(oldFile, SettingsFile::readLimit + 1));
        }
        Settings s(dir.filePath(QStringLiteral("s.conf")));
        copyPredecessorSettings(s, oldFile);
        EXPECT_EQ(s.keys(), QStringList{"migratedFromBrunsel"});
        EXPECT_TRUE(s.flag(QStringLiteral("migratedFromBrunsel")));
        EXPECT_EQ(QFile::exists(oldFile), tooLarge);
    }
}

// A predecessor's file within the size limit whose copy would hold control characters, or whose
// keys our file writes with escapes three times their size: the copy runs once, refuses the
// control characters, and leaves our file small enough to be read at the next start, which
// neither sets it aside nor copies again.
TEST(PredecessorSettings, TheCopyRunsOnceAndNeverOutgrowsOurFile) {
    const qint64 near = SettingsFile::readLimit - 1024;
    const struct {
        const char* what;
        QByteArray predecessor;
        QStringList copied;
    } cases[] = {
        {"control characters",
         "[General]\nprinter=Zebra\nbell=a\x07" + QByteArray(near - 64, '\x01') + "\n",
         {"printer"}},
        {"a key that grows",
         "[General]\nprinter=Zebra\nk" + QByteArray(near / 2, ' ') + "k=1\n",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString oldFile = dir.filePath(QStringLiteral("Brunsel.conf"));
        const QString ours = dir.filePath(QStringLiteral("Stapelmaus.conf"));
        writeText(oldFile, c.predecessor);
        ASSERT_LE(QFileInfo(oldFile).size(), SettingsFile::readLimit);
        {
            Settings s(ours);
            copyPredecessorSettings(s, oldFile);
            s.sync();
            EXPECT_EQ(s.keys().size(), c.copied.size() + 1);
        }
        EXPECT_LE(QFileInfo(ours).size(), SettingsFile::readLimit);
        for (int start = 0; start < 2; ++start) {
            Settings next(ours);
            EXPECT_FALSE(next.fileNote()) << next.fileNote()->toStdString();
            copyPredecessorSettings(next, oldFile);
            QStringList keys = next.keys();
            keys.sort();
            EXPECT_EQ(keys, QStringList{"migratedFromBrunsel"} + c.copied);
        }
        EXPECT_TRUE(QDir(dir.path())
                        .entryList({QStringLiteral("Stapelmaus.conf.*")}, QDir::AllEntries)
                        .isEmpty());
    }
}

namespace {

// Makes the settings object on another thread: should it hang on what lies at the path, a
// writer that opens and closes the FIFO lets it go and the test fails instead of hanging.
std::unique_ptr<Settings> openWithoutHanging(const QString& path, const QString& fifo) {
    QThread* const here = QThread::currentThread();
    std::packaged_task<std::unique_ptr<Settings>()> make([path, here] {
        auto settings = std::make_unique<Settings>(path);
        settings->moveToThread(here);
        return settings;
    });
    std::future<std::unique_ptr<Settings>> made = make.get_future();
    std::thread worker(std::move(make));
    // Far longer than checking a file takes on a loaded machine.
    const bool ended = made.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!ended) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    worker.join();
    EXPECT_TRUE(ended) << "opening the settings waited on the FIFO";
    return made.get();
}

QStringList asideOf(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("Stapelmaus.conf.unlesbar-*")},
                                  QDir::AllEntries | QDir::System);
}

bool isFifo(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// HOME and the XDG folders in a folder of the test's own, so the standard file is there.
struct PrivateHome {
    QTemporaryDir dir;
    QByteArray home = qgetenv("HOME");
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    PrivateHome() {
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral(".config"))));
    }
    ~PrivateHome() {
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
    }
};

} // namespace

// A FIFO where the settings file belongs, or a link to one: opening the settings neither
// waits nor writes into it; the entry is moved aside, the settings start afresh in a plain
// file of their own, and the seller is told where the old entry lies.
TEST(SettingsFile, SpecialEntriesAreMovedAsideWithoutWaiting) {
    PrivateHome home;
    const QString file = Settings::standardFile();
    ASSERT_TRUE(file.startsWith(home.dir.path()));
    const QString folder = QFileInfo(file).path();
    const QString scratch = home.dir.filePath(QStringLiteral("scratch"));
    QDir().mkpath(folder);
    QDir().mkpath(scratch);
    const QString fifo = scratch + QStringLiteral("/fifo");
    ASSERT_TRUE(special::fifo(fifo));

    const struct {
        const char* what;
        std::function<bool()> make;
        const char* kind;
    } cases[] = {
        {"fifo", [&] { return special::fifo(file); }, "eine Warteschlange (FIFO)"},
        {"link to a fifo", [&] { return special::link(fifo, file); },
         "eine Verknüpfung auf eine Warteschlange (FIFO)"},
        {"folder", [&] { return QDir().mkdir(file); }, "ein Ordner"},
        {"dangling link", [&] { return special::link(scratch + QStringLiteral("/none"), file); },
         "eine Verknüpfung ins Leere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        std::unique_ptr<Settings> settings = openWithoutHanging(file, fifo);
        ASSERT_TRUE(settings);
        const QStringList aside = asideOf(folder);
        ASSERT_EQ(aside.size(), 1);
        ASSERT_TRUE(settings->fileNote());
        EXPECT_EQ(*settings->fileNote(),
                  QStringLiteral("Die Einstellungsdatei %1 war %2. Sie ist beiseitegelegt unter "
                                 "%3; die Stapelmaus beginnt mit neuen Einstellungen.")
                      .arg(file, QString::fromUtf8(c.kind), folder + u'/' + aside[0]));
        EXPECT_FALSE(settings->inMemory());
        settings->setText(SettingsKeys::printer, QStringLiteral("Zebra"));
        settings->sync();
        EXPECT_TRUE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
        EXPECT_EQ(Settings(file).get(SettingsKeys::printer), QStringLiteral("Zebra"));
        // Nothing was written through the link.
        EXPECT_TRUE(isFifo(fifo));
        QFile::remove(file);
        QDir(folder + u'/' + aside[0]).removeRecursively();
        QFile::remove(folder + u'/' + aside[0]);
    }

    // The predecessor's file is only read, and only a plain one.
    const QString predecessor = scratch + QStringLiteral("/Brunsel.conf");
    ASSERT_TRUE(special::fifo(predecessor));
    Settings ours(file);
    copyPredecessorSettings(ours, predecessor);
    EXPECT_TRUE(ours.get(SettingsKeys::migratedFromBrunsel));
    EXPECT_TRUE(isFifo(predecessor));
}

// A link to a plain file keeps the seller's settings but is never written through: the link
// is set aside, and what it showed becomes a file of our own.
TEST(SettingsFile, ALinkedFileIsTakenOverNotWrittenThrough) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere.conf"));
    writeText(target, "[General]\nprinter=Zebra\n");
    const QString file = dir.filePath(QStringLiteral("Stapelmaus.conf"));
    ASSERT_TRUE(special::link(target, file));

    Settings settings(file);
    EXPECT_EQ(settings.get(SettingsKeys::printer), QStringLiteral("Zebra"));
    ASSERT_TRUE(settings.fileNote());
    EXPECT_TRUE(settings.fileNote()->contains(QStringLiteral("war eine Verknüpfung")));
    settings.setText(SettingsKeys::printer, QStringLiteral("Brother"));
    settings.sync();
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    // Kept aside as what it was: a link, not something unreadable.
    const QStringList aside =
        QDir(dir.path())
            .entryList({QStringLiteral("Stapelmaus.conf.*")}, QDir::AllEntries | QDir::System);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].startsWith(QStringLiteral("Stapelmaus.conf.verknüpfung-")));
    EXPECT_EQ(QFileInfo(dir.filePath(aside[0])).symLinkTarget(), target);
    EXPECT_EQ(Settings(file).get(SettingsKeys::printer), QStringLiteral("Brother"));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[General]\nprinter=Zebra\n"));
}

// When the entry cannot be moved (its folder may not be changed), the settings work in
// memory for this run, the entry stays untouched, and the note says so.
TEST(SettingsFile, WhatCannotBeMovedLeavesTheSettingsInMemory) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Stapelmaus"));
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/Stapelmaus.conf");
    ASSERT_TRUE(special::fifo(file));
    special::Immutable locked(folder);
    if (!locked.ok()) GTEST_SKIP() << "the file system cannot mark a folder immutable";

    std::unique_ptr<Settings> settings = openWithoutHanging(file, file);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->inMemory());
    ASSERT_TRUE(settings->fileNote());
    EXPECT_TRUE(settings->fileNote()->contains(QStringLiteral("gelten darum nur bis zum Beenden")))
        << settings->fileNote()->toStdString();
    settings->setIntegers(QStringLiteral("deferred-2026-12-17"), {1001});
    settings->sync();
    EXPECT_EQ(settings->integers(QStringLiteral("deferred-2026-12-17")), QList<qint64>{1001});
    EXPECT_EQ(settings->get(SettingsKeys::orderStates), QStringLiteral("3"));
    EXPECT_TRUE(isFifo(file));
}

// A settings file far beyond any real size is never read: it is kept aside as it is, and the
// settings start afresh in a file of their own. A link to such a file goes the same way.
TEST(SettingsFile, AnOversizedFileIsKeptAsideUnread) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "link" : "file");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Stapelmaus.conf"));
        const QString huge = linked ? dir.filePath(QStringLiteral("huge.conf")) : file;
        ASSERT_TRUE(special::sparse(huge, SettingsFile::readLimit + 1));
        if (linked) {
            ASSERT_TRUE(special::link(huge, file));
        }

        Settings settings(file);
        const QStringList aside = asideOf(dir.path());
        ASSERT_EQ(aside.size(), 1);
        const QString kept = dir.filePath(aside[0]);
        EXPECT_EQ(QFileInfo(kept).size(), SettingsFile::readLimit + 1);
        ASSERT_TRUE(settings.fileNote());
        EXPECT_EQ(*settings.fileNote(),
                  QStringLiteral("Die Einstellungsdatei %1 war %2. Sie ist beiseitegelegt "
                                 "unter %3; die Stapelmaus beginnt mit neuen Einstellungen.")
                      .arg(file,
                           linked ? QStringLiteral("eine Verknüpfung auf eine Datei, die nicht "
                                                   "lesbar ist (größer als 16 MB)")
                                  : QStringLiteral("größer als 16 MB"),
                           kept));
        settings.setText(SettingsKeys::printer, QStringLiteral("Zebra"));
        settings.sync();
        EXPECT_LT(QFileInfo(file).size(), 100);
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        if (linked) {
            EXPECT_EQ(QFileInfo(huge).size(), SettingsFile::readLimit + 1);
        }
    }
}

// Where the settings cannot be written at all, the seller hears of it at start, and what is
// changed lives on in memory for the run; the failing writes are not told again.
TEST(SettingsFile, SettingsThatCannotBeWrittenAreToldAtStart) {
    const QString lasts = QStringLiteral("Die Einstellungen gelten darum nur bis zum Beenden und "
                                         "werden nicht gespeichert.");
    {
        SCOPED_TRACE("the config folder is a plain file");
        QTemporaryDir dir;
        writeText(dir.filePath(QStringLiteral("Stapelmaus")), "kein Ordner");
        const QString file = dir.filePath(QStringLiteral("Stapelmaus/Stapelmaus.conf"));
        Settings settings(file);
        QSignalSpy failed(&settings, &Settings::writeFailed);
        ASSERT_TRUE(settings.fileNote());
        EXPECT_EQ(*settings.fileNote(),
                  QStringLiteral("Die Einstellungsdatei %1 lässt sich nicht schreiben (%2). ")
                          .arg(file, SystemErrors::text(ENOTDIR)) +
                      lasts);
        settings.setText(SettingsKeys::printer, QStringLiteral("Zebra"));
        settings.sync();
        EXPECT_EQ(settings.get(SettingsKeys::printer), QStringLiteral("Zebra"));
        EXPECT_EQ(failed.count(), 0);
    }
    {
        SCOPED_TRACE("a folder not even root may change");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Stapelmaus"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/Stapelmaus.conf");
        writeText(file, "[General]\nprinter=Zebra\n");
        special::Immutable locked(folder);
        if (!locked.ok()) GTEST_SKIP() << "the file system cannot mark a folder immutable";
        Settings settings(file);
        QSignalSpy failed(&settings, &Settings::writeFailed);
        ASSERT_TRUE(settings.fileNote());
        EXPECT_TRUE(settings.fileNote()->endsWith(lasts)) << settings.fileNote()->toStdString();
        EXPECT_EQ(settings.get(SettingsKeys::printer), QStringLiteral("Zebra"));
        settings.setText(SettingsKeys::printer, QStringLiteral("Brother"));
        settings.sync();
        EXPECT_EQ(settings.get(SettingsKeys::printer), QStringLiteral("Brother"));
        EXPECT_EQ(failed.count(), 0);
        locked.release();
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("[General]\nprinter=Zebra\n"));
    }
}

// The settings hold customers' names and addresses: the file is for this user alone in a folder
// only this user may enter, also where an older file or folder was open to others, from the
// next write on.
TEST(SettingsFile, TheFileAndItsFolderAreForThisUserAlone) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Stapelmaus"));
    const QString file = folder + QStringLiteral("/Stapelmaus.conf");
    const auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    {
        Settings fresh(file);
        fresh.setText(SettingsKeys::printer, QStringLiteral("Zebra"));
        fresh.sync();
    }
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);

    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    {
        Settings older(file);
        EXPECT_EQ(older.get(SettingsKeys::printer), QStringLiteral("Zebra"));
        older.setText(SettingsKeys::printer, QStringLiteral("Brother"));
        older.sync();
    }
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("printer=Brother"));
}

// The lock beside the file that is no plain file, or a plain file far larger than a lock is,
// is kept aside with a notice, as the file itself would be, and the write goes on: it is never
// waited on nor read (the large one is sparse: read, it would cost its size in memory).
TEST(SettingsFile, ALockThatIsNoPlainFileIsKeptAsideNotWaitedOn) {
    constexpr qint64 huge = qint64(1536) * 1024 * 1024;
    const struct {
        const char* what;
        std::function<bool(const QString&)> make;
        const char* kind;
        std::function<bool(const QString&)> is;
    } cases[] = {
        {"folder", [](const QString& p) { return QDir().mkdir(p); }, "ein Ordner",
         [](const QString& p) { return QFileInfo(p).isDir(); }},
        {"fifo", [](const QString& p) { return special::fifo(p); }, "eine Warteschlange (FIFO)",
         isFifo},
        {"huge", [](const QString& p) { return special::sparse(p, huge); }, "größer als 4 KB",
         [](const QString& p) { return QFileInfo(p).size() == huge; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Stapelmaus.conf"));
        const QString lock = file + QStringLiteral(".lock");
        ASSERT_TRUE(c.make(lock));
        Settings settings(file);
        QSignalSpy told(&settings, &Settings::writeFailed);
        settings.setText(SettingsKeys::printer, QStringLiteral("Zebra"));
        settings.sync();
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("printer=Zebra"));
        const QStringList aside =
            QDir(dir.path())
                .entryList({QStringLiteral("Stapelmaus.conf.lock.unlesbar-*")},
                           QDir::AllEntries | QDir::System);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(c.is(dir.filePath(aside[0])));
        ASSERT_EQ(told.count(), 1);
        EXPECT_EQ(told[0][0].toString(),
                  QStringLiteral("Die Sperrdatei %1 der Einstellungen war %2. Sie ist "
                                 "beiseitegelegt unter %3.")
                      .arg(lock, QString::fromUtf8(c.kind), dir.filePath(aside[0])));
    }
}

// Run by SettingsFile.FullDiskRuns, where a small disk can be mounted: a full disk is told
// as such, and once there is room again the settings are written without a further change
// and the notice is taken back.
TEST(SettingsOnAFullDisk, DISABLED_ToldAsFullAndWrittenOnceThereIsRoom) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Stapelmaus"));
    test_support::SmallDisk disk(folder);
    ASSERT_TRUE(disk.ok());
    const QString file = folder + QStringLiteral("/Stapelmaus.conf");
    Settings settings(file);
    settings.setText(SettingsKeys::printer, QStringLiteral("Zebra"));
    settings.sync();
    disk.fill();
    QSignalSpy failed(&settings, &Settings::writeFailed);
    QSignalSpy over(&settings, &Settings::writeFailureOver);
    settings.setText(SettingsKeys::printer, QStringLiteral("Brother"));
    settings.sync();
    // QSettings's own write of the change comes and fails too.
    QCoreApplication::processEvents();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(over.count(), 0);
    const QString note = QStringLiteral("Die Einstellungsdatei %1 lässt sich nicht schreiben (%2). "
                                        "Die Einstellungen gelten darum nur bis zum Beenden und "
                                        "werden nicht gespeichert.")
                             .arg(file, SystemErrors::text(ENOSPC));
    EXPECT_EQ(failed[0][0].toString(), note);
    // (Another Settings object on the file would share this one's changes in memory.)
    const auto onDisk = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_TRUE(onDisk().contains("printer=Zebra")) << onDisk().toStdString();

    disk.makeRoom();
    ASSERT_TRUE(over.wait(20000));
    EXPECT_EQ(over[0][0].toString(), note);
    EXPECT_TRUE(onDisk().contains("printer=Brother")) << onDisk().toStdString();
    EXPECT_EQ(failed.count(), 1);
}

TEST(SettingsFile, FullDiskRuns) {
    const test_support::NamespaceRun child =
        test_support::runInMountNamespace(QStringLiteral("SettingsOnAFullDisk.*"));
    if (child.skipped) GTEST_SKIP() << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test.")) << child.output.toStdString();
}
