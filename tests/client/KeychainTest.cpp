/*
 * Checks how Credentials are turned to JSON and back, and how Keychain stores them in a real
 * Secret Service. The tests reach the keyring by separate routes: Keychain itself, QtKeychain jobs
 * that write or delete an item directly, and the secret-tool program, which reads back what is
 * really stored. Tests on the KeychainTest fixture need a running keyring and clean up the items
 * under their own names. Conditions that must hold for a whole process, such as a missing session
 * bus or another locale, are tested by DISABLED_ tests that a parent test starts in a child
 * process and judges by exit code and output.
 */
#include "client/Keychain.h"

#include "ClientTestSupport.h"
#include "support/ChildTests.h"

#include <QCoroSignal>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <qt6keychain/keychain.h>

using test_support::awaitTask;

namespace {

// Item names of their own per test process, so that parallel test programs sharing the
// private keyring never see each other's items; the standard names are checked separately.
KeychainNames testNames(const QString& testName) {
    // Process id and test name together make the suffix, so two tests in one process differ as
    // well. Test "child" in process 4711 gets the suffix " (test 4711 child)".
    const QString suffix =
        QStringLiteral(" (test %1 %2)").arg(QCoreApplication::applicationPid()).arg(testName);
    // The account keeps its standard value; the service names alone set the test items apart.
    KeychainNames names = KeychainNames::standard();
    names.service += suffix;
    names.predecessorService += suffix;
    return names;
}

// Starts the job from the event loop instead of at once, so that the coroutine is already waiting
// for finished when the signal comes. The job is also the timer's context object: if it is
// destroyed first, the lambda does not run.
QCoro::Task<void> runJob(QKeychain::Job* job) {
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
}

// Writes an item directly, as another program (the predecessor) would have.
void writeItem(const QString& service, const QString& account, const QByteArray& data) {
    QKeychain::WritePasswordJob job(service);
    // The job lives on the stack and its error is read after it has finished, so it must not
    // delete itself as QtKeychain jobs do by default.
    job.setAutoDelete(false);
    // Without a keyring the job has to fail rather than put the secret into plain settings.
    job.setInsecureFallback(false);
    job.setKey(account);
    job.setTextData(QString::fromUtf8(data));
    awaitTask(runJob(&job));
    // A fatal assertion leaves this helper alone: the calling test is marked as failed but goes on
    // with its next line.
    ASSERT_EQ(job.error(), QKeychain::NoError) << job.errorString().toStdString();
}

// The job's error is not checked, because TearDown also calls this for items that a test did not
// create.
void deleteItem(const QString& service, const QString& account) {
    QKeychain::DeletePasswordJob job(service);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(account);
    awaitTask(runJob(&job));
}

// secret-tool reads its arguments in the locale's character set, and without a locale it
// refuses the "–" of the item names: it always gets a UTF-8 one, whatever the test was given.
void startSecretTool(QProcess& tool, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL takes precedence over LANG and the single LC_ variables, so this one entry settles
    // the character set.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("secret-tool"), arguments);
}

// The item's data as the Secret Service itself hands it out, or nothing.
std::optional<QByteArray> lookUp(const QString& service, const QString& account) {
    QProcess tool;
    // "server" and "user" are the attributes under which the service and the account are looked
    // up; countItems uses the same pair.
    startSecretTool(tool, {QStringLiteral("lookup"), QStringLiteral("server"), service,
                           QStringLiteral("user"), account});
    // A tool that cannot be started, runs longer than 60 seconds or exits with an error gives an
    // empty optional too, just as a missing item does.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return std::nullopt;
    return tool.readAllStandardOutput();
}

// How many items the Secret Service holds under these attributes.
int countItems(const QString& service, const QString& account) {
    QProcess tool;
    // Without --all the search stops at one match, and a duplicate item would go unnoticed.
    startSecretTool(tool, {QStringLiteral("search"), QStringLiteral("--all"),
                           QStringLiteral("server"), service, QStringLiteral("user"), account});
    tool.waitForFinished(60000);
    // The marker is counted on both output streams, so the result does not depend on which of them
    // the tool uses for the secret.
    return int(tool.readAllStandardError().count("secret = ") +
               tool.readAllStandardOutput().count("secret = "));
}

} // namespace

TEST(Credentials, AreCompleteWhenNoFieldIsEmpty) {
    EXPECT_TRUE((Credentials{"k", "u", "p"}).isComplete());
    // Blanks count as content: completeness means not empty, and nothing is trimmed.
    EXPECT_TRUE((Credentials{"   ", "u", "p"}).isComplete());
    EXPECT_FALSE((Credentials{"", "u", "p"}).isComplete());
    EXPECT_FALSE((Credentials{"k", "", "p"}).isComplete());
    EXPECT_FALSE((Credentials{"k", "u", ""}).isComplete());
}

TEST(Credentials, HaveTheirJsonFormInFieldOrder) {
    const Credentials credentials{"k\"1", "zoë@example.test", "p\\w"};
    // The form is compared byte for byte: the quote in k"1 is escaped, the backslash in p\w is
    // doubled, and the ë stays as plain UTF-8. Later tests compare the stored item with toJson()
    // in the same way.
    EXPECT_EQ(credentials.toJson(),
              R"({"apiKey":"k\"1","user":"zoë@example.test","password":"p\\w"})");
    EXPECT_EQ(Credentials::fromJson(credentials.toJson()), credentials);
    // Reading is more tolerant than writing: the order of the fields does not matter and the
    // unknown "x" is ignored.
    EXPECT_EQ(Credentials::fromJson(R"({"password":"p","user":"u","apiKey":"k","x":1})"),
              (Credentials{"k", "u", "p"}));
    // A missing, null or numeric field, an array, broken text and empty text all give no
    // credentials at all, not partly filled ones.
    for (const char* unreadable :
         {R"({"apiKey":"k","user":"u"})", R"({"apiKey":"k","user":"u","password":null})",
          R"({"apiKey":"k","user":"u","password":5})", R"(["k","u","p"])", "kaputt", ""})
        EXPECT_FALSE(Credentials::fromJson(unreadable)) << unreadable;
}

TEST(Keychain, NamesTheItemsAsTheApplicationAlwaysHas) {
    // The names are the key to items already stored. With one character changed, load would look
    // under another service and not find the credentials saved before.
    const KeychainNames names = KeychainNames::standard();
    EXPECT_EQ(names.service, QString::fromUtf8("Stapelmaus \u2013 Billbee-Zugang"));
    EXPECT_EQ(names.predecessorService, QString::fromUtf8("Brunsel \u2013 Billbee-Zugang"));
    EXPECT_EQ(names.account, "billbee");
}

class KeychainTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so without the prepared keyring
    // the test stops at this message.
    void SetUp() override {
        ASSERT_EQ(qgetenv("STAPELMAUS_KEYRING_READY"), "1")
            << "no keyring: run the tests through scripts/test (scripts/services/keyring.sh)";
        names = testNames(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    // Runs after a failed assertion as well, so that the shared keyring keeps neither of the two
    // items.
    void TearDown() override {
        deleteItem(names.service, names.account);
        deleteItem(names.predecessorService, names.account);
    }

    KeychainNames names;
    // Holds the lines logged during the test; the tests check their wording and that no secret
    // gets into them.
    LogCapture log;
};

TEST_F(KeychainTest, SavesAndLoadsOneItemThatASecondSaveReplaces) {
    EXPECT_FALSE(awaitTask(Keychain::load(names)));
    // Nothing was written by a load that found nothing.
    EXPECT_FALSE(lookUp(names.service, names.account));

    // Quotes and umlauts take the value through JSON escaping and UTF-8 on the way into the
    // keyring and back.
    const Credentials first{"key-1", "zoë \"packt\"", "pässwort"};
    EXPECT_TRUE(awaitTask(Keychain::save(first, names)));
    EXPECT_EQ(awaitTask(Keychain::load(names)), first);
    // The item really lives in the Secret Service, under its service and account.
    EXPECT_EQ(lookUp(names.service, names.account), first.toJson());

    const Credentials second{"key-2", "user", "secret"};
    EXPECT_TRUE(awaitTask(Keychain::save(second, names)));
    EXPECT_EQ(awaitTask(Keychain::load(names)), second);
    // Loading the second credentials would also succeed beside a leftover first item; the count
    // shows that the save replaced it.
    EXPECT_EQ(countItems(names.service, names.account), 1);

    // The API keys and passwords of both saves are searched for in the log; the user names are not
    // part of this check.
    for (const QString& line : log.lines)
        for (const QString& secret : {first.apiKey, first.password, second.apiKey, second.password})
            EXPECT_FALSE(line.contains(secret));
}

TEST_F(KeychainTest, TakesThePredecessorsItemOverAndLeavesItAlone) {
    const Credentials old{"old-key", "old-user", "old-pass"};
    writeItem(names.predecessorService, names.account, old.toJson());

    // With no item of its own, load falls back to the predecessor's and saves a copy under
    // names.service. The two lookups show that the copy has the same bytes and that the source is
    // still there.
    EXPECT_EQ(awaitTask(Keychain::load(names)), old);
    EXPECT_EQ(lookUp(names.service, names.account), old.toJson());
    EXPECT_EQ(lookUp(names.predecessorService, names.account), old.toJson());

    // From now on our own item answers, even once the predecessor's differs.
    writeItem(names.predecessorService, names.account, Credentials{"newer", "u", "p"}.toJson());
    EXPECT_EQ(awaitTask(Keychain::load(names)), old);
}

TEST_F(KeychainTest, AnUnreadableItemCountsAsMissing) {
    // The password field is missing, so the item exists but Credentials::fromJson gives nothing
    // for it.
    writeItem(names.service, names.account, R"({"apiKey":"k","user":"u"})");
    EXPECT_FALSE(awaitTask(Keychain::load(names)));

    const Credentials old{"old-key", "old-user", "old-pass"};
    writeItem(names.predecessorService, names.account, old.toJson());
    // The unreadable item does not block the takeover: load goes on to the predecessor's item and
    // replaces the broken one with it.
    EXPECT_EQ(awaitTask(Keychain::load(names)), old);
    EXPECT_EQ(lookUp(names.service, names.account), old.toJson());
}

TEST_F(KeychainTest, LogsAMissingItemApartFromAMissingKeyring) {
    EXPECT_FALSE(awaitTask(Keychain::read(names.service, names.account)));
    // The count must be asserted fatally, because the next line reads the first entry.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Schlüsselbund: kein Eintrag"))
        << log.lines[0].toStdString();
}

// Runs in a child process whose session bus does not exist (see the test below).
TEST(KeychainChild, DISABLED_WithoutKeyring) {
    // The DISABLED_ prefix keeps this out of ordinary runs, where a keyring exists and these
    // expectations would fail.
    LogCapture log;
    const KeychainNames names = testNames(QStringLiteral("child"));
    EXPECT_FALSE(awaitTask(Keychain::load(names)));
    EXPECT_FALSE(awaitTask(Keychain::save(Credentials{"k", "u", "p"}, names)));
    ASSERT_FALSE(log.lines.isEmpty());
    // The keyring library's own text is English; the seller reads a German reason.
    QStringList german;
    // Builds the reasons for the error kinds from EntryNotFound up to OtherError, once with an
    // empty library text and once with a D-Bus text, since the text can change the reason as well.
    for (int kind = QKeychain::EntryNotFound; kind <= QKeychain::OtherError; ++kind)
        german << Keychain::reason(kind, {}) << Keychain::reason(kind, "org.freedesktop.DBus");
    for (const QString& line : log.lines) {
        EXPECT_TRUE(line.startsWith("Schlüsselbund nicht erreichbar") ||
                    line.startsWith("Schlüsselbund: Speichern"))
            << line.toStdString();
        // Needs its own check, because the list of German reasons also holds the one for
        // EntryNotFound. A missing keyring must not be reported as a missing item.
        EXPECT_FALSE(line.contains("kein Eintrag"));
        EXPECT_TRUE(std::any_of(german.cbegin(), german.cend(), [&line](const QString& reason) {
            return line.endsWith(reason);
        })) << line.toStdString();
    }
}

TEST(Keychain, FailuresAreToldInGermanByTheirKind) {
    // The kind picks the reason, but for OtherError the library's text decides too: two D-Bus
    // failures become "keine D-Bus-Sitzung", while "Unknown error" gets the general sentence.
    const struct {
        QKeychain::Error kind;
        const char* said;
        const char* reason;
    } table[] = {
        {QKeychain::NoBackendAvailable, "No keychain service available",
         "kein Schlüsselbund-Dienst erreichbar"},
        {QKeychain::OtherError, "Cannot autolaunch D-Bus without X11 $DISPLAY",
         "keine D-Bus-Sitzung"},
        {QKeychain::OtherError, "Could not open wallet: org.freedesktop.DBus.Error.ServiceUnknown",
         "keine D-Bus-Sitzung"},
        {QKeychain::OtherError, "Unknown error", "der Schlüsselbund meldet einen Fehler"},
        {QKeychain::AccessDenied, "Collection is locked", "gesperrt"},
        {QKeychain::AccessDeniedByUser, "Prompt dismissed", "abgelehnt"},
        {QKeychain::EntryNotFound, "Entry not found", "kein Eintrag"},
    };
    for (const auto& row : table) {
        const QString reason = Keychain::reason(row.kind, QString::fromUtf8(row.said));
        EXPECT_TRUE(reason.contains(QString::fromUtf8(row.reason))) << reason.toStdString();
        // The library's English text must not show through in the German reason.
        EXPECT_FALSE(reason.contains(QString::fromUtf8(row.said))) << reason.toStdString();
    }
}

TEST(Keychain, WithoutAKeyringLoadingGivesNothingAndSavingFailsWithoutAFallbackFile) {
    // The child gets a fresh home directory, so whatever is found there later was written during
    // its run.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto child = test_support::runWithoutKeyring(home.path(), "KeychainChild.*");
    const QByteArray& output = child.output;
    EXPECT_EQ(child.exitCode, 0) << output.toStdString();
    // A test program whose filter matches nothing also exits with 0, so the count proves that the
    // child test really ran.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    // No plain-text copy anywhere in the child's home.
    const QStringList written =
        QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& entry : written) {
        QDir sub(home.path() + "/" + entry);
        EXPECT_TRUE(sub.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot) || !sub.exists())
            << entry.toStdString();
    }
}

// Runs in child processes with the locale the parent chose (see the test below): saves or
// loads the item named in the environment.
KeychainNames namesFromParent() {
    // The child cannot use testNames: its own process id would give names other than the parent's.
    // The account is the standard one on both sides.
    KeychainNames names = KeychainNames::standard();
    names.service = qEnvironmentVariable("STAPELMAUS_TEST_KEYCHAIN_SERVICE");
    names.predecessorService = qEnvironmentVariable("STAPELMAUS_TEST_KEYCHAIN_PREDECESSOR");
    return names;
}

TEST(KeychainLocaleChild, DISABLED_Save) {
    const KeychainNames names = namesFromParent();
    ASSERT_TRUE(awaitTask(Keychain::save(Credentials{"k\u00e4y", "z\u00f6e", "p\u00e4ss"}, names)));
}

TEST(KeychainLocaleChild, DISABLED_Load) {
    const KeychainNames names = namesFromParent();
    // These must stay the same credentials as in DISABLED_Save, since the parent passes on the
    // item names but not the content.
    EXPECT_EQ(awaitTask(Keychain::load(names)), (Credentials{"k\u00e4y", "z\u00f6e", "p\u00e4ss"}));
}

TEST_F(KeychainTest, AnItemSavedUnderOneLocaleIsFoundUnderAnother) {
    // The item's name holds the "–" of the real one, which depends on a character set.
    QProcessEnvironment withoutLocale = QProcessEnvironment::systemEnvironment();
    // Each of these variables can set a locale of its own, so they all have to go. With LC_ALL
    // removed, the LANG added below takes effect in the German environment.
    for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"})
        withoutLocale.remove(QString::fromLatin1(name));
    withoutLocale.insert("STAPELMAUS_TEST_KEYCHAIN_SERVICE", names.service);
    withoutLocale.insert("STAPELMAUS_TEST_KEYCHAIN_PREDECESSOR", names.predecessorService);
    QProcessEnvironment german = withoutLocale;
    german.insert("LANG", "de_DE.UTF-8");

    // Both directions are tried: saved under German and loaded without a locale, then the reverse.
    const struct {
        const char* saver;
        QProcessEnvironment saving;
        QProcessEnvironment loading;
    } table[] = {{"German", german, withoutLocale}, {"none", withoutLocale, german}};
    for (const auto& row : table) {
        // Removes what the previous row saved; otherwise the load could succeed with that item
        // although this row's save went wrong.
        deleteItem(names.service, names.account);
        const auto saved = test_support::runChildTests(row.saving, "KeychainLocaleChild.*Save");
        ASSERT_EQ(saved.exitCode, 0) << row.saver << saved.output.toStdString();
        const auto loaded = test_support::runChildTests(row.loading, "KeychainLocaleChild.*Load");
        EXPECT_EQ(loaded.exitCode, 0) << row.saver << loaded.output.toStdString();
        EXPECT_TRUE(loaded.output.contains("[  PASSED  ] 1 test")) << loaded.output.toStdString();
    }
}
