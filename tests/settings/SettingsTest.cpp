#include "settings/Settings.h"

#include "settings/PredecessorSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST(PredecessorSettings, WithoutPredecessorOnlyTheMarkIsSet) {
    QTemporaryDir dir;
    Settings s(dir.filePath(QStringLiteral("s.conf")));
    copyPredecessorSettings(s, dir.filePath(QStringLiteral("missing.conf")));
    EXPECT_EQ(s.keys(), QStringList{"migratedFromBrunsel"});
    EXPECT_TRUE(s.flag(QStringLiteral("migratedFromBrunsel")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.conf"))));
}
