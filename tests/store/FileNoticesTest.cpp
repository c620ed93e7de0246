#include "StoreFixture.h"
#include "model/Journal.h"
#include "model/Shipment.h"
#include "model/SystemErrors.h"
#include "settings/SettingsKeys.h"
#include "store/JsonMaps.h"
#include "support/AwaitTask.h"
#include "support/SpecialFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList entriesLike(const QString& folder, const QString& pattern) {
    return QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::System | QDir::Hidden);
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// An object of 40 good entries with the bad values among them, under keys of their own.
QByteArray mapWith(const std::function<QByteArray(int)>& good, const QList<QByteArray>& bad) {
    QByteArrayList members;
    for (int i = 0; i < 40; ++i) {
        members << good(i);
        if (i == 19) {
            for (qsizetype b = 0; b < bad.size(); ++b)
                members << "\"KAPUTT-" + QByteArray::number(b) + "\":" + bad[b];
        }
    }
    return '{' + members.join(',') + '}';
}

} // namespace

// One entry of an item map that does not read no longer hides the map: the others are used
// and written back at once, the file as it was lies beside it, and the seller hears how many
// entries are missing, once. Of an item's data only the field that does not fit is left out
// and named; the entry keeps its other field.
TEST(FileNotices, ABadItemMapEntryHidesNoOther) {
    const auto itemData = [](int i) {
        return "\"SKU-" + QByteArray::number(i) + "\":{\"grams\":" + QByteArray::number(i + 1) +
               '}';
    };
    const auto rule = [](int i) {
        return "\"1xSKU-" + QByteArray::number(i) + "\":\"1:1" + QByteArray::number(i) + '"';
    };
    const QString oneDropped = QStringLiteral("1 Eintrag konnte nicht gelesen werden und fehlt");
    const QString twoDropped = QStringLiteral("2 Einträge konnten nicht gelesen werden und fehlen");
    const auto refused = [](const char* which) {
        return QStringLiteral("1 Angabe konnte nicht übernommen werden und fehlt (%1)")
            .arg(QString::fromUtf8(which));
    };
    const struct {
        const char* file;
        QList<QByteArray> bad;
        // The entries of `bad` that are kept (without the field that does not fit).
        qsizetype kept;
        QString missing;
    } cases[] = {
        {"artikeldaten.json", {R"("text")"}, 0, oneDropped},
        {"artikeldaten.json", {"NaN"}, 0, oneDropped},
        {"artikeldaten.json", {QByteArray("{\"grams\":\0 1}", 13)}, 0, oneDropped},
        {"artikeldaten.json", {R"({"grams":1e999})", R"({"heightCm":-1e400})"}, 0, twoDropped},
        {"artikeldaten.json",
         {R"({"grams":"schwer"})"},
         1,
         refused(R"(KAPUTT-0: Gewicht "schwer")")},
        {"artikeldaten.json", {R"({"heightCm":"2"})"}, 1, refused(R"(KAPUTT-0: Höhe "2")")},
        // Values the seller could not have typed.
        {"artikeldaten.json", {R"({"grams":-5})"}, 1, refused("KAPUTT-0: Gewicht -5 g")},
        {"artikeldaten.json", {R"({"grams":40,"heightCm":0})"}, 1, refused("KAPUTT-0: Höhe 0 cm")},
        {"artikeldaten.json",
         {R"({"grams":250,"heightCm":600})", "17"},
         1,
         oneDropped + QStringLiteral(", ") + refused("KAPUTT-0: Höhe 600 cm")},
        {"regeln.json", {"17"}, 0, oneDropped},
        {"regeln.json", {"null"}, 0, oneDropped},
        {"regeln.json", {R"(["1:10"])"}, 0, oneDropped},
        {"regeln.json", {"NaN"}, 0, oneDropped},
        {"regeln.json", {QByteArray("\"1:\0\"", 5)}, 0, oneDropped},
        {"regeln.json", {"17", "null"}, 0, twoDropped},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.file);
        SCOPED_TRACE(c.file + (u' ' + QString::fromUtf8(c.bad.join(' '))).toStdString());
        const bool items = name == u"artikeldaten.json";
        const QByteArray text = mapWith(items ? itemData : rule, c.bad);
        TempStore t;
        Store& s = t.make();
        t.writeFile(name, text);

        const auto readAndCheck = [&] {
            if (items) {
                const auto data = s.readItemData();
                EXPECT_EQ(data.size(), 40 + c.kept);
                EXPECT_EQ(data.value(QStringLiteral("SKU-7")).grams, 8.0);
                EXPECT_EQ(JsonMaps::decodeItemData(t.readFile(name)), data);
            } else {
                const auto rules = s.readRules();
                EXPECT_EQ(rules.size(), 40 + c.kept);
                EXPECT_EQ(rules.value(QStringLiteral("1xSKU-7")), QStringLiteral("1:17"));
                EXPECT_EQ(JsonMaps::decodeTexts(t.readFile(name)), rules);
            }
        };
        readAndCheck();
        const QStringList aside = entriesLike(t.dataDir(), name + QStringLiteral(".unlesbar-*"));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(t.readFile(aside[0]), text);
        const QString what =
            items ? QStringLiteral("Artikeldaten") : QStringLiteral("Gelernte Vorschläge");
        QCoreApplication::processEvents();
        EXPECT_EQ(s.notices(), QStringList{QStringLiteral("%1 (%2): %3; alle anderen sind "
                                                          "geladen. Die Datei ist unverändert "
                                                          "aufbewahrt unter %4.")
                                               .arg(what, name, c.missing, t.dataFile(aside[0]))});

        // Read again at the next reload: nothing new to tell or to keep.
        readAndCheck();
        QCoreApplication::processEvents();
        EXPECT_EQ(s.notices().size(), 1);
        EXPECT_EQ(entriesLike(t.dataDir(), name + QStringLiteral(".unlesbar-*")), aside);
    }
}

// A height beyond the rule costs only the height: the article's weight is read, written back
// and read again by the next start, and only the height is named to the seller.
TEST(FileNotices, ARefusedHeightKeepsTheWeight) {
    const QString name = QStringLiteral("artikeldaten.json");
    const QString sku = QStringLiteral("ÖLKREIDE-24");
    TempStore t;
    t.writeFile(name, R"({"ÖLKREIDE-24":{"grams":250,"heightCm":600}})");
    Store& s = t.make();
    EXPECT_EQ(s.readItemData().value(sku), (ItemData{250.0, std::nullopt}));
    QCoreApplication::processEvents();
    ASSERT_EQ(s.notices().size(), 1);
    EXPECT_TRUE(s.notices()[0].startsWith(
        QStringLiteral("Artikeldaten (artikeldaten.json): 1 Angabe konnte nicht übernommen "
                       "werden und fehlt (ÖLKREIDE-24: Höhe 600 cm); alle anderen sind geladen.")))
        << s.notices()[0].toStdString();
    EXPECT_EQ(t.readFile(name), R"({"ÖLKREIDE-24":{"grams":250}})");

    Store& next = t.make();
    EXPECT_EQ(next.readItemData().value(sku), (ItemData{250.0, std::nullopt}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(next.notices().isEmpty()) << next.notices().join(u'\n').toStdString();
}

// A map whose write broke off in the middle of an entry keeps the entries before it; the file
// as it was lies beside it, and the seller hears of the one entry missing. One that lacks only
// its closing brace keeps its last entry too, and nothing is missing. A number at the end may
// have lost digits: its entry counts as cut.
TEST(FileNotices, AMapCutInAnEntryKeepsTheEntriesBeforeIt) {
    const struct {
        const char* file;
        QByteArray text;
        bool entryCut;
    } cases[] = {
        {"regeln.json", R"({"1xA":"1:11","1xB":"1:12","1xC":"1:)", true},
        {"regeln.json", R"({"1xA":"1:11","1xB":"1:12","1xC":)", true},
        {"regeln.json", R"({"1xA":"1:11","1xB":"1:12",)", true},
        {"regeln.json", R"({"1xA":"1:11","1xB":"1:12")", false},
        {"artikeldaten.json", R"({"A":{"grams":40},"B":{"grams":50,"heightCm":2},"C":{"gra)", true},
        {"artikeldaten.json", R"({"A":{"grams":40},"B":{"grams":50,"heightCm":2},"C":12)", true},
        {"artikeldaten.json", "{\"A\":{\"grams\":40},\"B\":{\"grams\":50,\"heightCm\":2}\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString name = QString::fromLatin1(c.file);
        const bool items = name == u"artikeldaten.json";
        TempStore t;
        Store& s = t.make();
        t.writeFile(name, c.text);
        const auto readAndCheck = [&] {
            if (items) {
                const auto data = s.readItemData();
                EXPECT_EQ(data.keys(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
                EXPECT_EQ(data.value(QStringLiteral("B")).heightCm, 2.0);
            } else {
                const auto rules = s.readRules();
                EXPECT_EQ(rules.keys(),
                          (QStringList{QStringLiteral("1xA"), QStringLiteral("1xB")}));
            }
        };
        readAndCheck();
        const QStringList aside = entriesLike(t.dataDir(), name + QStringLiteral(".unlesbar-*"));
        QCoreApplication::processEvents();
        if (!c.entryCut) {
            // Nothing to keep aside or to tell; the next read finds the same.
            EXPECT_TRUE(aside.isEmpty());
            EXPECT_TRUE(s.notices().isEmpty()) << s.notices().join(u'\n').toStdString();
            readAndCheck();
            continue;
        }
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(t.readFile(aside[0]), c.text);
        EXPECT_EQ(s.notices(),
                  QStringList{QStringLiteral("%1 (%2): 1 Eintrag konnte nicht gelesen werden und "
                                             "fehlt; alle anderen sind geladen. Die Datei ist "
                                             "unverändert aufbewahrt unter %3.")
                                  .arg(items ? QStringLiteral("Artikeldaten")
                                             : QStringLiteral("Gelernte Vorschläge"),
                                       name, t.dataFile(aside[0]))});
    }
}

// A data file that is a link to a plain file is taken over: its content is used and becomes a
// file of the folder's own, the link is kept aside under a name that says what it was, and
// what it points to is never written.
TEST(FileNotices, ALinkToAPlainDataFileIsTakenOver) {
    Shipment shipment;
    shipment.orderId = 1001;
    shipment.number = QStringLiteral("#1001");
    shipment.recipient = QStringLiteral("Till Berger");
    shipment.boughtAt = QDateTime::currentDateTimeUtc();
    shipment.productId = QStringLiteral("1:12");
    shipment.productName = QStringLiteral("Großbrief");
    shipment.code = QStringLiteral("DO-1");
    JournalEntry entry;
    entry.id = 2002;
    entry.code = QStringLiteral("DO-2");
    entry.day = QStringLiteral("2026-12-17");
    entry.seq = 2;
    entry.number = QStringLiteral("#2002");
    entry.recipient = QStringLiteral("Greta Probst");
    entry.product = QStringLiteral("Großbrief");
    entry.boughtAt = QDateTime::currentDateTimeUtc();

    const struct {
        const char* file;
        QByteArray content;
        std::function<bool(Store&)> used;
    } cases[] = {
        {"regeln.json", R"({"1xWACHS-3":"1:11"})",
         [](Store& s) { return s.readRules().value(QStringLiteral("1xWACHS-3")) == u"1:11"; }},
        {"journal.json", JournalEntry::encodeList({entry}),
         [](Store& s) {
             s.loadJournal();
             return s.journal().size() == 1 && s.journal()[0].id == 2002;
         }},
        {"brunsel.json", Shipment::encodeList({shipment}),
         [](Store& s) {
             StoreTestAccess::readHistoryAtStart(s);
             test_support::awaitTask(s.historyReady());
             return s.history().size() == 1 && s.history()[0].orderId == 1001;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("fremd.json"));
        writeText(target, c.content);
        TempStore t;
        Store& s = t.make();
        ASSERT_TRUE(special::link(target, t.dataFile(name)));

        EXPECT_TRUE(c.used(s));
        const QFileInfo own(t.dataFile(name));
        EXPECT_TRUE(own.isFile() && !own.isSymLink());
        EXPECT_EQ(t.readFile(name), c.content);
        const QStringList aside = entriesLike(t.dataDir(), name + QStringLiteral(".verknüpfung-*"));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(QFileInfo(t.dataFile(aside[0])).symLinkTarget(), target);
        EXPECT_TRUE(entriesLike(t.dataDir(), name + QStringLiteral(".unlesbar-*")).isEmpty());
        QCoreApplication::processEvents();
        EXPECT_TRUE(s.notices().contains(
            QStringLiteral("Die Datei „%1“ war eine Verknüpfung. Sie ist beiseitegelegt unter "
                           "%2; ihr Inhalt ist in eine eigene Datei übernommen.")
                .arg(name, t.dataFile(aside[0]))))
            << s.notices().join(u'\n').toStdString();
        EXPECT_EQ(contentOf(target), c.content);
    }
}

// Settings that cannot be written in the middle of a run are told in the window, once for
// each cause, stay in memory meanwhile, and are written as soon as the folder takes them
// again, without a further change; the notice then goes.
TEST(FileNotices, SettingsThatCannotBeSavedAreToldOncePerCause) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Stapelmaus.conf");
    Settings settings(file);
    StoreSetup setup;
    setup.arguments = QStringList{QStringLiteral("stapelmaus")};
    setup.settings = &settings;
    setup.dataDir = dir.filePath(QStringLiteral("data"));
    setup.predecessorSettings = dir.filePath(QStringLiteral("Brunsel.conf"));
    Store store(std::move(setup));
    QCoreApplication::processEvents();
    const QStringList before = store.notices();
    QSignalSpy failed(&settings, &Settings::writeFailed);

    settings.set(SettingsKeys::printer, QStringLiteral("Zebra"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(contentOf(file).contains("printer=Zebra"));
    EXPECT_EQ(failed.count(), 0);

    // The folder is gone and a plain file lies where it was.
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("config"), QStringLiteral("config.weg")));
    writeText(folder, "kein Ordner");
    settings.set(SettingsKeys::printer, QStringLiteral("Brother"));
    QCoreApplication::processEvents();
    ASSERT_EQ(failed.count(), 1);
    const QString note = QStringLiteral("Die Einstellungsdatei %1 lässt sich nicht schreiben (%2). "
                                        "Die Einstellungen gelten darum nur bis zum Beenden und "
                                        "werden nicht gespeichert.")
                             .arg(file, SystemErrors::text(ENOTDIR));
    EXPECT_EQ(failed[0][0].toString(), note);
    EXPECT_EQ(store.notices(), before + QStringList{note});
    EXPECT_EQ(settings.get(SettingsKeys::printer), QStringLiteral("Brother"));
    settings.set(SettingsKeys::packColor, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(failed.count(), 1);

    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("config.weg"), QStringLiteral("config")));
    ASSERT_TRUE(test_support::spinUntil([&] { return store.notices() == before; }))
        << store.notices().join(u'\n').toStdString();
    const QByteArray written = contentOf(file);
    EXPECT_TRUE(written.contains("printer=Brother")) << written.toStdString();
    EXPECT_TRUE(written.contains("packColor=false")) << written.toStdString();
    EXPECT_EQ(failed.count(), 1);
}

// Five maps read in part in a folder that takes no file: the seller hears of each map once,
// with the system's reason, and nothing is rewritten behind the entries that did not read. A
// later write that cannot keep the old file aside names the same reason.
TEST(FileNotices, MapsReadInPartInALockedFolderAreToldOnceEachWithTheSystemsReason) {
    const auto text = [](int i) {
        return "\"K-" + QByteArray::number(i) + "\":\"Wert " + QByteArray::number(i) + '"';
    };
    const auto itemData = [](int i) {
        return "\"SKU-" + QByteArray::number(i) + "\":{\"grams\":" + QByteArray::number(i + 1) +
               '}';
    };
    const struct {
        QString file;
        QString what;
    } maps[] = {
        {QStringLiteral("regeln.json"), QStringLiteral("Gelernte Vorschläge")},
        {QStringLiteral("umschlaege.json"), QStringLiteral("Verpackungen der Kombinationen")},
        {QStringLiteral("artikeldaten.json"), QStringLiteral("Artikeldaten")},
        {QStringLiteral("artikelnamen.json"), QStringLiteral("Artikelnamen")},
        {QStringLiteral("bilder.json"), QStringLiteral("Bilderliste")},
    };
    TempStore t;
    Store& s = t.make();
    QCoreApplication::processEvents();
    const QStringList before = s.notices();
    QHash<QString, QByteArray> written;
    for (const auto& map : maps) {
        const bool items = map.file == u"artikeldaten.json";
        written[map.file] = mapWith(items ? itemData : text, {"17"});
        t.writeFile(map.file, written[map.file]);
    }
    special::Immutable locked(t.dataDir());
    if (!locked.ok()) GTEST_SKIP() << "no immutable folders here";

    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(s.readRules().size(), 40);
        EXPECT_EQ(s.readEnvelopes().size(), 40);
        EXPECT_EQ(s.readItemData().size(), 40);
        EXPECT_EQ(s.readItemNames().size(), 40);
        EXPECT_EQ(s.readImageCache().size(), 40);
        QCoreApplication::processEvents();
    }
    QStringList expected = before;
    for (const auto& map : maps)
        expected << QStringLiteral("%1 (%2): 1 Eintrag konnte nicht gelesen werden und fehlt; "
                                   "alle anderen sind geladen. Eine Kopie der Datei ließ sich "
                                   "nicht anlegen (%3): sie wird vor dem nächsten Speichern "
                                   "beiseitegelegt.")
                        .arg(map.what, map.file, SystemErrors::text(EPERM));
    EXPECT_EQ(s.notices(), expected) << s.notices().join(u'\n').toStdString();
    for (const auto& map : maps)
        EXPECT_EQ(contentOf(t.dataFile(map.file)), written[map.file]);

    EXPECT_FALSE(s.writeEnvelopes());
    QCoreApplication::processEvents();
    expected << QStringLiteral("Nicht gespeichert: umschlaege.json (%1; die alte Datei ließ sich "
                               "nicht beiseitelegen und bleibt unverändert). Die Daten bleiben "
                               "im Speicher und werden beim nächsten Speichern erneut "
                               "geschrieben – bitte den Datenordner prüfen.")
                    .arg(SystemErrors::text(EPERM));
    EXPECT_EQ(s.notices(), expected) << s.notices().join(u'\n').toStdString();
    locked.release();
}
