// A new seller's road through the wizard in the main window, against the fake service and the
// real keyring: from a start without credentials to the loaded orders; a quit while waiting
// for the key and the return; a keyring that refuses the draft.
#include "WizardFixture.h"
#include "printing/CupsQueues.h"
#include "support/ChildTests.h"
#include "ui/main/ContentView.h"
#include "ui/onboarding/WizardPieces.h"

#include <QApplication>
#include <QClipboard>

using namespace Onboarding;
using namespace wf;

namespace {

ContentViewParts withWizard(QPointer<OnboardingView>* latest, int* quits) {
    ContentViewParts parts;
    parts.onboarding = [latest, quits](Store& s) -> QWidget* {
        auto* view = new OnboardingView(s);
        view->setQuit([quits] { ++*quits; });
        *latest = view; // the window owns it
        return view;
    };
    return parts;
}

} // namespace

TEST_F(WizardTest, AFreshStartWalksThroughTheWizardToTheLoadedOrders) {
    Store& s = fresh();
    ContentView window(s, withWizard(&wizard, &quits));
    uitest::showAt(&window, QSize(1240, 780));
    ASSERT_EQ(window.screen(), QStringLiteral("onboarding"));
    ASSERT_TRUE(wizard);
    EXPECT_EQ(shownView(), StepView::welcome);
    uitest::shoot(&window, QStringLiteral("wizard-1-welcome"));

    click(QStringLiteral("Los geht’s"));
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("packer@example.test"));
    uitest::shoot(&window, QStringLiteral("wizard-2-request-key"));
    click(QStringLiteral("Mail ist raus"));
    ASSERT_EQ(shownView(), StepView::waiting);
    uitest::shoot(&window, QStringLiteral("wizard-2-waiting"));

    click(QStringLiteral("Solange API-Passwort anlegen"));
    ASSERT_EQ(shownView(), StepView::apiPassword);
    EXPECT_EQ(field(QStringLiteral("shop@beispiel.de"))->text(),
              QStringLiteral("packer@example.test"));
    type(QStringLiteral("API-Passwort"), QStringLiteral("geheim:1"));
    uitest::shoot(&window, QStringLiteral("wizard-3-api-password"));
    click(QStringLiteral("Weiter"));
    ASSERT_EQ(shownView(), StepView::printer);
    if (!CupsQueues::labelQueue().isEmpty()) {
        ASSERT_TRUE(spinUntil(
            [&] { return stepView() && stepView()->findChildren<PrinterRow*>().size() > 1; }));
    }
    uitest::shoot(&window, QStringLiteral("wizard-4-printer"));
    click(QStringLiteral("Weiter"));
    ASSERT_EQ(shownView(), StepView::connect);
    EXPECT_EQ(railRows()[4]->state(), RailState::current);
    EXPECT_EQ(field(QStringLiteral("shop@beispiel.de")), nullptr) << "login and password are there";
    uitest::shoot(&window, QStringLiteral("wizard-5-connect"));

    // Only the incomplete draft reached the keyring so far.
    ASSERT_TRUE(spinUntil([&] { return s.creds().password == QStringLiteral("geheim:1"); }));
    EXPECT_EQ(run(Keychain::load(keychainNames())),
              (Credentials{QString(), QStringLiteral("packer@example.test"),
                           QStringLiteral("geheim:1")}));

    // The key arrives; the orders answer slowly, so the summary is seen while they load.
    QApplication::clipboard()->setText(QStringLiteral("test-api-key\n"));
    click(QStringLiteral("Einfügen"));
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(2)));
    fake.answer("GET", "/orders",
                fake::Reply::json(ordersPage({wireOrder(1), wireOrder(2)}))
                    .heldUntil(QStringLiteral("summary seen")));
    click(QStringLiteral("Verbindung testen"));
    // Between two steps the next one is shown a turn after it was laid in: wait for one.
    ASSERT_TRUE(spinUntil([&] { return stepView() && shownView() == StepView::done; }));
    EXPECT_EQ(stored().stepRaw, 5);
    EXPECT_TRUE(stored().finishing);
    EXPECT_TRUE(stored().mailSent);
    EXPECT_EQ(window.screen(), QStringLiteral("onboarding"));
    EXPECT_TRUE(result().isEmpty());
    const auto lines = stepView()->findChildren<Summary*>();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0]->value(), QStringLiteral("verbunden · Bestellungen werden geladen …"));
    EXPECT_EQ(lines[1]->value(), QStringLiteral("Systemstandard"));
    EXPECT_EQ(lines[2]->value(), QStringLiteral("Druckdialog"));
    EXPECT_EQ(railRows()[4]->state(), RailState::done);
    EXPECT_EQ(run(Keychain::load(keychainNames())), goodCredentials());

    fake.open(QStringLiteral("summary seen"));
    ASSERT_TRUE(spinUntil([&] { return s.phase().kind == Store::Phase::ready; }));
    uitest::settle();
    EXPECT_EQ(lines[0]->value(), QStringLiteral("verbunden · 2 offene Bestellungen"));
    EXPECT_EQ(window.screen(), QStringLiteral("onboarding"));
    uitest::shoot(&window, QStringLiteral("wizard-6-done"));

    click(QStringLiteral("Packtisch öffnen"));
    EXPECT_EQ(window.screen(), QStringLiteral("orders"));
    EXPECT_EQ(s.orders().size(), 2);
    EXPECT_EQ(stored().stepRaw, 0);
    EXPECT_FALSE(stored().mailSent);
    EXPECT_FALSE(stored().finishing);
    EXPECT_EQ(quits, 0);
    uitest::shoot(&window, QStringLiteral("wizard-7-packing-table"));
}

TEST_F(WizardTest, AQuitWhileWaitingForTheKeyComesBackToTheConnectStepWithTheDraft) {
    const Credentials draft{QString(), QStringLiteral("packer@example.test"),
                            QStringLiteral("geheim:1")};
    {
        Store& s = fresh();
        open(s);
        QTest::mouseClick(railRows()[4], Qt::LeftButton);
        uitest::settle();
        type(QStringLiteral("shop@beispiel.de"), draft.user);
        type(QStringLiteral("API-Passwort"), draft.password);
        // Typed only: nothing is kept until the step changes or the seller leaves.
        click(QStringLiteral("Später weitermachen"));
        ASSERT_TRUE(spinUntil([&] { return quits == 1; }));
        EXPECT_EQ(run(Keychain::load(keychainNames())), draft);
    }

    // The next start: the wizard opens where it was left, with the draft from the keyring.
    ownWizard.reset();
    {
        Store& s = fresh();
        EXPECT_EQ(s.creds(), draft);
        OnboardingView& w = open(s);
        EXPECT_EQ(shownView(), StepView::connect);
        EXPECT_TRUE(cameBack());
        EXPECT_TRUE(shows(QStringLiteral("WILLKOMMEN ZURÜCK")));
        EXPECT_TRUE(shows(QStringLiteral("Ist der Key von Billbee schon da?")));
        EXPECT_EQ(field(QStringLiteral("API-Key"))->text(), draft.apiKey);
        EXPECT_EQ(field(QStringLiteral("shop@beispiel.de")), nullptr);
        uitest::shoot(&w, QStringLiteral("wizard-5-connect-came-back"));

        // A complete set that has not passed the test is never stored.
        QApplication::clipboard()->setText(QStringLiteral("test-api-key"));
        click(QStringLiteral("Einfügen"));
        // Login and password came back with the draft: with the key the test can start.
        EXPECT_TRUE(button(QStringLiteral("Verbindung testen"))->isEnabled());
        click(QStringLiteral("Später weitermachen"));
        ASSERT_TRUE(spinUntil([&] { return quits == 2; }));
        EXPECT_EQ(run(Keychain::load(keychainNames())), draft);
    }

    // Leaving the step forgets the return.
    ownWizard.reset();
    Store& s = fresh();
    open(s);
    EXPECT_TRUE(cameBack());
    EXPECT_EQ(field(QStringLiteral("API-Key"))->text(), draft.apiKey);
    click(QStringLiteral("Zurück"));
    click(QStringLiteral("Weiter"));
    EXPECT_FALSE(cameBack());
    EXPECT_FALSE(shows(QStringLiteral("WILLKOMMEN ZURÜCK")));
    EXPECT_TRUE(shows(QStringLiteral("Mit Billbee verbinden")));
}

// Runs in a child process whose session bus (and so keyring) does not exist.
TEST_F(WizardTest, DISABLED_WithoutKeyringChild) {
    Store& s = fresh();
    s.settings().set(SettingsKeys::onboardingStep, 4);
    open(s);
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("packer@example.test"));
    click(QStringLiteral("Später weitermachen"));
    ASSERT_TRUE(spinUntil([&] { return !result().isEmpty(); }));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(result().startsWith(
        QStringLiteral("Die Eingaben konnten nicht im Schlüsselbund gesichert werden.")));
    EXPECT_TRUE(shows(result()));
}

TEST(WizardWithoutKeyring, ARefusedDraftSaysSoAndDoesNotQuit) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto child =
        test_support::runWithoutKeyring(home.path(), QStringLiteral("WizardTest.DISABLED_*"));
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    EXPECT_TRUE(child.output.contains("[  PASSED  ] 1 test")) << child.output.toStdString();
}
