/*
 * These tests build a Store on a temporary data folder and settings file, then check what
 * construction, the packaging list, status messages and change signals leave behind. Results are
 * read from the store's getters and from the settings beside it, so a value has to be both held
 * and stored. Calling make() again on the same TempStore stands for a restart: the old store goes,
 * and a new one reads the same files. Notices and the change signal are checked after a turn of
 * the event loop, which is why processEvents() comes before those expectations.
 */
#include "StderrCapture.h"
#include "StoreFixture.h"
#include "settings/SettingsKeys.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

TEST(StoreConstruction, DemoAndOnboardingFlags) {
    struct Case {
        QStringList arguments;
        bool demo;
        bool onboarding;
    };
    // Onboarding counts only together with --demo, in either order. The last case shows that
    // arguments must match exactly: "--demo=1" and "-demo" switch nothing on.
    const QList<Case> cases{
        {{}, false, false},
        {{"--demo"}, true, false},
        {{"--demo", "--onboarding"}, true, true},
        {{"--onboarding", "--demo"}, true, true},
        {{"--onboarding"}, false, false},
        {{"--demo=1", "-demo"}, false, false},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so no settings written by an earlier store reach the next
        // one.
        TempStore t;
        Store& s = t.make(c.arguments);
        EXPECT_EQ(s.demo(), c.demo) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(s.onboardingPreview(), c.onboarding) << c.arguments.join(' ').toStdString();
    }
}

TEST(StoreConstruction, InitialState) {
    TempStore t;
    Store& s = t.make();
    EXPECT_EQ(s.phase(), Store::Phase{Store::Phase::loading});
    EXPECT_EQ(s.page(), Store::Page::orders);
    EXPECT_FALSE(s.selection());
    EXPECT_TRUE(s.orders().isEmpty());
    EXPECT_TRUE(s.status().isEmpty());
    EXPECT_FALSE(s.creds().isComplete());
    // The fixture only names the data folder and creates it in writeFile(), which is not called
    // here, so the folder must come from the store's construction.
    EXPECT_TRUE(QFileInfo(t.dataDir() + QStringLiteral("/labels")).isDir());
    EXPECT_EQ(s.dataFolder(), t.dataDir());
}

TEST(StoreConstruction, PhaseEquality) {
    using P = Store::Phase;
    EXPECT_EQ(P::failedWith("a"), P::failedWith("a"));
    // The message is part of a failed phase's equality: two failures with different texts are
    // different phases.
    EXPECT_NE(P::failedWith("a"), P::failedWith("b"));
    EXPECT_NE(P{P::loading}, P{P::ready});
    EXPECT_EQ(P{P::ready}, P{P::ready});
}

// The copy of the predecessor's settings runs after the packaging list is read and before
// the defaults are registered, and only once.
TEST(StoreConstruction, CopiesThePredecessorsSettingsOnce) {
    TempStore t;
    {
        // The block ends this Settings object before the store opens the same file. Its keys cover
        // separate cases: "printer" is set only here, "lengthUnit" is set in both files, and
        // "packagings" competes with the list the store seeds itself.
        Settings old(t.predecessorFile());
        old.setText(QStringLiteral("printer"), QStringLiteral("Zebra"));
        old.setFlag(QStringLiteral("markShipped"), false);
        old.setText(QStringLiteral("lengthUnit"), QStringLiteral("mm"));
        old.setData(QStringLiteral("packagings"), R"([{"id":"X","name":"X","grams":1}])");
        old.sync();
    }
    {
        Settings ours(t.settingsFile());
        ours.setText(QStringLiteral("lengthUnit"), QStringLiteral("cm"));
        ours.sync();
    }
    Store& s = t.make();
    Settings& settings = *t.settings;
    EXPECT_EQ(settings.text(QStringLiteral("printer")), QStringLiteral("Zebra"));
    // The registered default is true, so false can only have come from the predecessor's file.
    EXPECT_FALSE(settings.flag(QStringLiteral("markShipped")));
    // A value already stored here wins: "cm" stays although the predecessor has "mm".
    EXPECT_EQ(settings.text(QStringLiteral("lengthUnit")), QStringLiteral("cm"));
    EXPECT_TRUE(settings.flag(SettingsKeys::migratedFromBrunsel));
    // The list was seeded before the copy, so the predecessor's list is not taken over.
    EXPECT_TRUE(s.packagings().isEmpty());
    // Even an empty list is stored, as "[]".
    EXPECT_EQ(settings.data(SettingsKeys::packagings), QByteArray("[]"));

    {
        // A key added after the first copy would turn up in our settings if the copy ran again.
        Settings old(t.predecessorFile());
        old.setText(QStringLiteral("lpExtra"), QStringLiteral("-o x"));
        old.sync();
    }
    // make() destroys the previous store and settings, so the references s and settings dangle
    // from here on; the check below goes through t.settings.
    t.make();
    EXPECT_FALSE(t.settings->contains(QStringLiteral("lpExtra")));
}

TEST(StoreConstruction, RegistersDefaultsWithoutStoringThem) {
    TempStore t;
    t.make();
    Settings& settings = *t.settings;
    EXPECT_TRUE(settings.flag(SettingsKeys::fitToPage));
    EXPECT_TRUE(settings.flag(SettingsKeys::markShipped));
    EXPECT_TRUE(settings.flag(SettingsKeys::labelCode));
    EXPECT_EQ(settings.text(SettingsKeys::orderStates), QStringLiteral("3"));
    EXPECT_EQ(settings.text(SettingsKeys::supportAddress), QStringLiteral("support@billbee.io"));
    // contains() tells a stored value from a registered default: the reads above succeed although
    // none of these keys is stored.
    for (const QString& key :
         QStringList{SettingsKeys::fitToPage, SettingsKeys::markShipped, SettingsKeys::labelCode,
                     SettingsKeys::orderStates, SettingsKeys::supportAddress})
        EXPECT_FALSE(settings.contains(key)) << key.toStdString();
    // Without a predecessor the copy adds nothing but its mark.
    QStringList keys = settings.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"migratedFromBrunsel", "packagings"}));
}

TEST(StorePackagings, SeededFromTheEnvelopeFile) {
    TempStore t;
    // The file's content names no envelopes, yet three packagings follow: its presence is enough,
    // and the entries equal Packaging::legacyEnvelopes().
    t.writeFile(QStringLiteral("umschlaege.json"), "{}");
    Store& s = t.make();
    ASSERT_EQ(s.packagings().size(), 3);
    EXPECT_EQ(s.packagings()[0].id, QStringLiteral("C6"));
    EXPECT_EQ(s.packagings()[1].id, QStringLiteral("B6"));
    EXPECT_EQ(s.packagings()[2].id, QStringLiteral("A5"));
    EXPECT_EQ(Packaging::decodeList(*t.settings->data(SettingsKeys::packagings)),
              Packaging::legacyEnvelopes());
    // The stored list wins from now on, also when the file goes.
    QFile::remove(t.dataFile(QStringLiteral("umschlaege.json")));
    EXPECT_EQ(t.make().packagings().size(), 3);
}

TEST(StorePackagings, AnUndecodableListIsKeptAsideBeforeSeeding) {
    TempStore t;
    // This is well-formed JSON but an object where an array is expected, so decoding it as a list
    // fails.
    const QByteArray broken = R"({"id":"Karton","name":"Karton","grams":10})"; // no list
    {
        Settings ours(t.settingsFile());
        ours.setData(SettingsKeys::packagings, broken);
        ours.sync();
    }
    // The capture has to start before make(), because the message is logged during construction.
    StderrCapture capture;
    Store& s = t.make();
    const QString logged = capture.finish();
    EXPECT_TRUE(s.packagings().isEmpty());
    EXPECT_EQ(t.settings->data(SettingsKeys::packagings), QByteArray("[]"));
    QStringList aside;
    // The full key is not known beforehand, so it is searched for by its prefix.
    for (const QString& key : t.settings->keys())
        if (key.startsWith(SettingsKeys::packagingsUnreadablePrefix)) aside << key;
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(t.settings->data(aside[0]), broken);
    EXPECT_TRUE(logged.contains(QStringLiteral("Die Verpackungsliste in den Einstellungen war "
                                               "unlesbar. Sie ist unverändert aufbewahrt unter "
                                               "dem Schlüssel „") +
                                aside[0] + QStringLiteral("“ in ") + t.settingsFile()))
        << logged.toStdString();
    QCoreApplication::processEvents();
    ASSERT_EQ(s.notices().size(), 1);
    EXPECT_TRUE(logged.contains(s.notices()[0]));
}

TEST(StorePackagings, UnusableEntriesAreLeftOutWithANoticeAndTheListKeptAside) {
    TempStore t;
    // Of these ten entries three survive: the first C6, E with its blank name, and B6. A length of
    // 500 is accepted while 0 is not, and of two entries with the same id the first stays.
    const QByteArray stored = R"([{"id":"C6","name":"C6","grams":10,"upToGrams":50},
        {"id":"N","name":"Negativ","grams":-50},
        {"id":"H","name":"Riesig","grams":1e308},
        {"id":"C6","name":"Zweiter","grams":5},
        {"id":"E","name":" ","grams":5},
        {"id":"X","name":"Kaputt","grams":"NaN"},
        {"id":"W","name":"Winzig","grams":1e-300},
        {"id":"L","name":"Lang","grams":5,"lengthCm":0},
        {"id":"U","name":"Grenze","grams":5,"upToGrams":-1},
        {"id":"B6","name":"B6","grams":10,"upToGrams":150,"lengthCm":500}])";
    {
        Settings ours(t.settingsFile());
        ours.setData(SettingsKeys::packagings, stored);
        ours.sync();
    }
    StderrCapture capture;
    Store& s = t.make();
    capture.finish();
    QStringList ids;
    for (const Packaging& p : s.packagings())
        ids << p.id;
    // A packaging without a name is the seller's as the pane stored it.
    EXPECT_EQ(ids, (QStringList{"C6", "E", "B6"}));
    // The cleaned list replaces the stored one, while the original bytes stay under the separate
    // key.
    EXPECT_EQ(t.settings->data(SettingsKeys::packagings), Packaging::encodeList(s.packagings()));
    QStringList aside;
    for (const QString& key : t.settings->keys())
        if (key.startsWith(SettingsKeys::packagingsUnreadablePrefix)) aside << key;
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(t.settings->data(aside[0]), stored);
    QCoreApplication::processEvents();
    ASSERT_EQ(s.notices().size(), 1);
    const QString notice = s.notices()[0];
    // Left-out entries are called by name, except X, whose weight is text: it is unreadable and is
    // called by its position counted from 1, hence "Eintrag 6".
    for (const char* said :
         {"Negativ (unmögliches Gewicht)", "Riesig (unmögliches Gewicht)",
          "Zweiter (doppelte Kennung)", "Eintrag 6 (unlesbar)", "Winzig (unmögliches Gewicht)",
          "Lang (unmögliches Maß)", "Grenze (unmögliches Gewicht)"})
        EXPECT_TRUE(notice.contains(QString::fromUtf8(said))) << said;
    // The fifth entry is E, which is kept and so must not be reported.
    EXPECT_FALSE(notice.contains(QStringLiteral("Eintrag 5"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(aside[0])) << notice.toStdString();

    // Once cleaned, the next start reads it without a word.
    t.settings->sync();
    Store& again = t.make();
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.notices().isEmpty());
    EXPECT_EQ(again.packagings().size(), 3);
}

TEST(StorePackagings, EveryEditStoresTheListAndClearsChosenProducts) {
    TempStore t;
    Store& s = t.make();
    // Put in directly, so that the edit below has a choice to clear.
    StoreTestAccess::chosen(s).insert(1001, QStringLiteral("1:11"));
    Packaging box;
    box.id = QStringLiteral("f00");
    box.name = QStringLiteral("Karton");
    box.grams = 120;
    box.lengthCm = 30;
    s.setPackagings({box});
    EXPECT_TRUE(s.chosen().isEmpty());
    EXPECT_EQ(s.packagings(), QList<Packaging>{box});
    EXPECT_EQ(Packaging::decodeList(*t.settings->data(SettingsKeys::packagings)),
              QList<Packaging>{box});
    t.settings->sync();
    EXPECT_EQ(t.make().packagings(), QList<Packaging>{box});
}

TEST(StoreStatus, SetStatusAndTheLastCode) {
    TempStore t;
    Store& s = t.make();
    struct Case {
        QString text;
        bool error;
        bool keepsCode;
    };
    // Only a non-empty message that is no error keeps the last code; an empty text and an error
    // both clear it.
    for (const Case& c :
         {Case{"", false, false}, Case{"Fehler", true, false}, Case{"Gedruckt", false, true}}) {
        // Set anew in each round, because the case before may have cleared it.
        StoreTestAccess::lastCode(s) = QStringLiteral("MO-3");
        s.setStatus(c.text, c.error);
        EXPECT_EQ(s.status(), c.text);
        EXPECT_EQ(s.statusIsError(), c.error);
        EXPECT_EQ(s.lastCode(), c.keepsCode ? QStringLiteral("MO-3") : QString());
    }
}

TEST(StoreChanges, ABurstOfChangesIsOneSignal) {
    TempStore t;
    Store& s = t.make();
    // Delivers whatever construction has queued before the counter is connected, so it is not
    // counted with the burst.
    QCoreApplication::processEvents();
    int signals_ = 0;
    Store::Changes seen;
    QObject::connect(&s, &Store::changed, [&](Store::Changes what) {
        ++signals_;
        seen = what;
    });
    s.setPage(Store::Page::history);
    s.setSelection(1001);
    s.setStatus(QStringLiteral("x"), false);
    // The setters emit nothing themselves; the signal waits for the event loop.
    EXPECT_EQ(signals_, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(signals_, 1);
    // The one signal names every part the burst changed, and only those.
    EXPECT_EQ(seen, Store::Change::page | Store::Change::selection | Store::Change::status);
    s.setEditing(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(signals_, 2);
    // The collected parts start empty after each signal: page, selection and status from the first
    // burst do not appear again.
    EXPECT_EQ(seen, Store::Changes(Store::Change::editing));
    // A further turn without a change must stay silent.
    QCoreApplication::processEvents();
    EXPECT_EQ(signals_, 2);
}
