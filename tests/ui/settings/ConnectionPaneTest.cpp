/*
 * Tests the connection pane of the settings window against a fake service: the three credential
 * fields, the save button that first tries them out, and the version row. The usual path is to
 * open the window, type credentials, press save and wait for the pane's tested signal, then
 * compare the outcome text with what the store and the keychain hold. Answers of the fake service
 * have to be set before the click that asks for them. The case of a refusing keyring runs in a
 * child process, started by the last test.
 */
#include "ui/settings/ConnectionPane.h"

#include "SettingsTesting.h"
#include "client/Keychain.h"
#include "support/ChildTests.h"
#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using settings_test::settle;
using settings_test::shoot;

namespace {

// setText replaces what a field held, so this also works on a pane that opened with stored
// credentials.
void type(ConnectionPane& pane, const Credentials& c) {
    named<QLineEdit>(&pane, "apiKeyField")->setText(c.apiKey);
    named<QLineEdit>(&pane, "userField")->setText(c.user);
    named<QLineEdit>(&pane, "passwordField")->setText(c.password);
}

// Presses save and returns whether the test of the credentials ended within 20 s. The spinner and
// the disabled button are checked right after the click, before the event loop can deliver an
// answer. The spy's wait counts only signals that come while it waits, so the answer must arrive
// through the event loop. EXPECT is used because ASSERT cannot stand in a function that returns a
// value.
bool pressAndWait(ConnectionPane& pane) {
    QSignalSpy tested(&pane, &ConnectionPane::tested);
    QTest::mouseClick(named<BrandButton>(&pane, "saveButton"), Qt::LeftButton);
    EXPECT_TRUE(named(&pane, "testSpinner")->isVisible());
    EXPECT_FALSE(named<BrandButton>(&pane, "saveButton")->isEnabled());
    return tested.wait(20000);
}

} // namespace

TEST_F(SettingsWindowTest, ConnectionFieldsStartWithTheStoredCredentialsAndHideTheSecrets) {
    makeSignedIn();
    open();
    auto& p = pane<ConnectionPane>();
    const Credentials stored = wf::goodCredentials();
    EXPECT_EQ(named<QLineEdit>(&p, "apiKeyField")->text(), stored.apiKey);
    EXPECT_EQ(named<QLineEdit>(&p, "userField")->text(), stored.user);
    EXPECT_EQ(named<QLineEdit>(&p, "passwordField")->text(), stored.password);
    EXPECT_EQ(named<QLineEdit>(&p, "apiKeyField")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(named<QLineEdit>(&p, "passwordField")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(named<QLineEdit>(&p, "userField")->echoMode(), QLineEdit::Normal);
    EXPECT_FALSE(named(&p, "outcome")->isVisible());
    // The picture shows no secret.
    shoot(view.get(), QStringLiteral("settings-billbee-filled"));
    // displayText() is what the field paints, with the echo mode applied; text() would return the
    // key itself.
    EXPECT_EQ(
        named<QLineEdit>(&p, "apiKeyField")->displayText().contains(QStringLiteral("test-api-key")),
        false);
}

TEST_F(SettingsWindowTest, SaveButtonWantsAllThreeFieldsAndBlanksCount) {
    make();
    open();
    auto& p = pane<ConnectionPane>();
    EXPECT_FALSE(named<BrandButton>(&p, "saveButton")->isEnabled());
    type(p, {QStringLiteral("key"), QStringLiteral("user@example.test"), QString()});
    EXPECT_FALSE(named<BrandButton>(&p, "saveButton")->isEnabled());
    // Two blanks are enough to enable the button: the check looks for an empty field and does not
    // trim.
    named<QLineEdit>(&p, "passwordField")->setText(QStringLiteral("  "));
    EXPECT_TRUE(named<BrandButton>(&p, "saveButton")->isEnabled());
}

TEST_F(SettingsWindowTest, AcceptedCredentialsAreStoredAndLoadTheOrders) {
    make();
    // The 12 comes back in the outcome text below as the number of shipping products found, and
    // the two orders as the ones loaded afterwards.
    serve({wf::wireOrder(41), wf::wireOrder(42)}, 12);
    open();
    auto& p = pane<ConnectionPane>();
    type(p, wf::goodCredentials());
    ASSERT_TRUE(pressAndWait(p));
    EXPECT_EQ(PlainText::color(named<QLabel>(&p, "outcomeText")), Brand::ok);
    EXPECT_EQ(named<QLabel>(&p, "outcomeText")->text(),
              QStringLiteral("Verbunden – 12 Versandprodukte gefunden."));
    EXPECT_TRUE(named(&p, "outcome")->isVisible());
    EXPECT_TRUE(named<BrandButton>(&p, "saveButton")->isEnabled());
    shoot(view.get(), QStringLiteral("settings-billbee-connected"));
    EXPECT_EQ(store->creds(), wf::goodCredentials());
    // Read back from the keychain itself, since the store's copy alone would not show that the
    // save took place.
    EXPECT_EQ(run(Keychain::load(keychainNames())), wf::goodCredentials());
    // The orders load after the credentials were accepted, so they can be compared only once that
    // load is through.
    ASSERT_TRUE(waitForLoads(1));
    EXPECT_EQ(wf::ids(store->orders()), (QList<qint64>{41, 42}));
    // Nothing of the secrets went to the log.
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(QStringLiteral("geheim"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("test-api-key"))) << line.toStdString();
    }
}

TEST_F(SettingsWindowTest, RefusedCredentialsShowTheServicesMessageAndChangeNothing) {
    makeSignedIn();
    open();
    // The service refuses the request the pane uses to try out credentials.
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::empty(401));
    auto& p = pane<ConnectionPane>();
    named<QLineEdit>(&p, "passwordField")->setText(QStringLiteral("falsch"));
    ASSERT_TRUE(pressAndWait(p));
    EXPECT_EQ(PlainText::color(named<QLabel>(&p, "outcomeText")), Brand::alert);
    EXPECT_FALSE(named<QLabel>(&p, "outcomeText")->text().isEmpty());
    // The wrong password stays in its field, so the seller can correct it instead of typing it
    // again.
    EXPECT_EQ(named<QLineEdit>(&p, "passwordField")->text(), QStringLiteral("falsch"));
    shoot(view.get(), QStringLiteral("settings-billbee-refused"));
    EXPECT_EQ(store->creds(), wf::goodCredentials());
    // Nothing is in the keychain: the refused credentials were not saved, and the signed-in
    // fixture had put none there.
    EXPECT_EQ(run(Keychain::load(keychainNames())), std::nullopt);
}

TEST_F(SettingsWindowTest, APaneLeftWhileTestingLetsTheStoreFinish) {
    make();
    // The answer is held back until the test opens "left", so the pane is certain to be left while
    // the credentials are still being tested.
    fake.answer("GET", "/shipment/shippingproviders",
                fake::Reply::json(wf::providers(3)).heldUntil(QStringLiteral("left")));
    // Accepted credentials start a load of the orders, which needs an answer of its own.
    fake.answer("GET", "/orders", fake::Reply::json(wf::ordersPage({})));
    open();
    type(pane<ConnectionPane>(), wf::goodCredentials());
    QTest::mouseClick(named<BrandButton>(&pane<ConnectionPane>(), "saveButton"), Qt::LeftButton);
    view->choose(SettingsPane::flow);
    settle();
    fake.open(QStringLiteral("left"));
    // The tested signal belongs to the pane that was left, so the test watches the store: it must
    // take over the credentials and load without the pane.
    ASSERT_TRUE(wf::spinUntil([&] { return store->creds() == wf::goodCredentials(); }));
    ASSERT_TRUE(waitForLoads(1));
}

TEST_F(SettingsWindowTest, VersionRowOffersTheUpdateCheckOnlyWhenInstalled) {
    make();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    int checks = 0;
    QWidget* checkedOver = nullptr;
    // The callback stands in for the update check and records how often it ran and over which
    // window.
    SettingsServices services{[&](QWidget* window) {
        ++checks;
        checkedOver = window;
    }};
    open(services);
    EXPECT_EQ(named<QLabel>(&pane<ConnectionPane>(), "versionLabel")->text(),
              QStringLiteral("1.4.2"));
    EXPECT_FALSE(hasNamed<BrandButton>(&pane<ConnectionPane>(), "updateButton"));

    // The window is opened again after the change, and the button is looked up in the new pane.
    Installation::forceInstalled(true);
    open(services);
    ASSERT_TRUE(hasNamed<BrandButton>(&pane<ConnectionPane>(), "updateButton"));
    QTest::mouseClick(named<BrandButton>(&pane<ConnectionPane>(), "updateButton"), Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    // The check gets the settings window now open, not the one from the first open().
    EXPECT_EQ(checkedOver, view.get());
    shoot(view.get(), QStringLiteral("settings-billbee-installed"));

    // Without a version the row shows a dash instead of an empty label.
    QCoreApplication::setApplicationVersion(QString());
    open(services);
    EXPECT_EQ(named<QLabel>(&pane<ConnectionPane>(), "versionLabel")->text(), QStringLiteral("–"));
}

// Runs in a child process whose session bus does not exist (see the test below).
TEST_F(SettingsWindowTest, DISABLED_KeyringRefusingTheSaveKeepsTheCredentialsInUse) {
    // The DISABLED_ prefix keeps GoogleTest from running this in a normal run, where a working
    // keychain would let the save succeed.
    make();
    serve({}, 2);
    open();
    auto& p = pane<ConnectionPane>();
    type(p, wf::goodCredentials());
    ASSERT_TRUE(pressAndWait(p));
    EXPECT_EQ(PlainText::color(named<QLabel>(&p, "outcomeText")), Brand::alert);
    EXPECT_EQ(named<QLabel>(&p, "outcomeText")->text(),
              QStringLiteral("Verbindung ok, aber der Schlüsselbund hat das Sichern abgelehnt."));
    // The service accepted the credentials, yet the store keeps the empty ones it started with,
    // because the save was refused.
    EXPECT_EQ(store->creds(), Credentials{});
}

TEST(ConnectionPaneKeyring, RefusedSaveIsReportedAsAFailure) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The pattern's star covers the rest of the test's name; a renamed test must still match it.
    const auto child = test_support::runWithoutKeyring(
        home.path(), "SettingsWindowTest.DISABLED_KeyringRefusingTheSave*");
    const QByteArray& output = child.output;
    EXPECT_EQ(child.exitCode, 0) << output.toStdString();
    // A filter that matches no test also ends with exit code 0, so the output must show that one
    // test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
