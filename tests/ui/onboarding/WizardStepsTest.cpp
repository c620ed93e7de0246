// The wizard's steps on screen: the rail, the request mail and the wait, the connect step's
// fields and messages, the printers and the summary.
#include "WizardFixture.h"
#include "printing/CupsQueues.h"
#include "printing/Printing.h"
#include "printing/Schedulers.h"
#include "ui/common/PlainText.h"
#include "ui/onboarding/KeyMail.h"
#include "ui/onboarding/KeyReminder.h"
#include "ui/onboarding/StepRow.h"
#include "ui/onboarding/WizardPieces.h"
#include "ui/theme/SegmentPills.h"
#include "ui/theme/Switch.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QMimeData>
#include <QTimer>
#include <QUrlQuery>

using namespace Onboarding;
using namespace wf;

// The loop opens a wizard on a bad stored step with the mail marked as sent. For 7 and for -1 the
// rail should read current, done, open, open, waiting, open. The second half goes on with the
// wizard that the last pass left open, so the new settings have to reach a view already on screen.
TEST_F(WizardTest, AStrayStoredStepShowsTheWelcomeAndTheRailLocksWhileFinishing) {
    for (const qint64 stray : {7, -1}) {
        // That wizard was built on the previous pass's store, so it is closed before make() sets
        // up the next one.
        ownWizard.reset();
        Store& s = make();
        // Both values are written before open(), so the wizard meets the stray step while it is
        // being built and not as a later change.
        s.settings().set(SettingsKeys::onboardingStep, stray);
        s.settings().set(SettingsKeys::onboardingMailSent, true);
        open(s);
        EXPECT_EQ(shownView(), StepView::welcome) << stray;
        EXPECT_NE(button(QStringLiteral("Los geht’s")), nullptr);
        EXPECT_EQ(railRows()[0]->state(), RailState::current);
        EXPECT_EQ(railRows()[1]->state(), RailState::done); // the mail was sent
        EXPECT_EQ(railRows()[2]->state(), RailState::open);
        EXPECT_EQ(railRows()[4]->state(), RailState::waiting);
        // A waiting row keeps its number, here 5 for index 4, while a done row swaps its number
        // for the tick.
        EXPECT_EQ(railRows()[4]->markText(), QStringLiteral("5"));
        EXPECT_EQ(railRows()[1]->markText(), QStringLiteral("✓"));
        EXPECT_FALSE(railRows()[5]->isEnabled());
        // Any other row leads to its step.
        QTest::mouseClick(railRows()[3], Qt::LeftButton);
        // The next step is shown a turn of the event loop after it was laid in, so the view is
        // read after settling.
        uitest::settle();
        EXPECT_EQ(shownView(), StepView::printer);
        EXPECT_EQ(stored().stepRaw, 3);
    }

    // After a passed test every row is locked, and clicking one changes nothing.
    settings->set(SettingsKeys::onboardingStep, 5);
    settings->set(SettingsKeys::onboardingFinishing, true);
    uitest::settle();
    EXPECT_EQ(shownView(), StepView::done);
    for (StepRow* row : railRows()) {
        EXPECT_FALSE(row->isEnabled());
        QTest::mouseClick(row, Qt::LeftButton);
    }
    uitest::settle();
    EXPECT_EQ(stored().stepRaw, 5);
    // The connect row was waiting in the loop above because the mail was sent. mailSent is still
    // true here, but a passed test outranks it.
    EXPECT_EQ(railRows()[4]->state(), RailState::done);
}

// Follows one login through the places that use it. The shown text, the link and the clipboard
// carry it trimmed, while the field and the stored draft keep it exactly as typed, blanks
// included.
TEST_F(WizardTest, TheRequestMailFollowsTheLoginAndOpensOrCopies) {
    Store& s = fresh();
    // Has to exist before the mail button is clicked, because the opened link is read from it
    // afterwards.
    LinkCatcher links;
    open(s);
    click(QStringLiteral("Los geht’s"));
    ASSERT_EQ(shownView(), StepView::requestKey);
    EXPECT_TRUE(shows(QStringLiteral("support@billbee.io")));
    EXPECT_TRUE(shows(KeyMail::body(QString())));

    // The characters are picked for the link: an & left unescaped would end the body item right
    // after "jörg+", and the text read back from the query below would no longer equal the body.
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("  jörg+&=@straße.de "));
    const QString body = KeyMail::body(QStringLiteral("jörg+&=@straße.de"));
    EXPECT_TRUE(shows(body));
    EXPECT_EQ(field(QStringLiteral("shop@beispiel.de"))->text(),
              QStringLiteral("  jörg+&=@straße.de ")); // the field keeps it

    click(QStringLiteral("In Mail öffnen"));
    ASSERT_EQ(links.opened.size(), 1);
    // The link is encoded and parsed again, so the checks see what a receiver of the encoded text
    // reads and not the state of the QUrl object that was handed over.
    const QUrl mail = QUrl::fromEncoded(links.opened[0].toEncoded());
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("support@billbee.io"));
    EXPECT_EQ(QUrlQuery(mail).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body);

    click(QStringLiteral("Text kopieren"));
    EXPECT_EQ(QApplication::clipboard()->text(), body);
    EXPECT_NE(button(QStringLiteral("Kopiert")), nullptr);

    click(QStringLiteral("Mail ist raus"));
    EXPECT_EQ(shownView(), StepView::waiting);
    EXPECT_TRUE(stored().mailSent);
    // Waiting is no step of its own. The stored step stays 1 and the mail flag alone turns the
    // request view into the waiting view.
    EXPECT_EQ(stored().stepRaw, 1);
    // Looking at the mail again brings back the request view for the same stored step, so the view
    // depends on more than the step number and has to be checked by itself.
    click(QStringLiteral("Mail noch mal ansehen"));
    EXPECT_EQ(shownView(), StepView::requestKey);
    for (const char* title : {"Zurück", "Ich habe schon einen Key", "Mail ist raus"})
        EXPECT_NE(button(QString::fromUtf8(title)), nullptr) << title;
    // Still copied, however often the mail comes back while the wizard stays open.
    EXPECT_NE(button(QStringLiteral("Kopiert")), nullptr);
    click(QStringLiteral("Mail ist raus"));
    EXPECT_EQ(shownView(), StepView::waiting);
    EXPECT_TRUE(stored().mailSent);

    // The draft went to the keyring on the way.
    const QString typed = QStringLiteral("  jörg+&=@straße.de ");
    // Saving goes on after the click has returned, so the test waits for the store to hold the
    // draft before it reads the keyring. The expected text still has its blanks: trimming belongs
    // to the mail and the connection test, not to the draft.
    ASSERT_TRUE(spinUntil([&] { return s.creds().user == typed; }));
    EXPECT_EQ(run(Keychain::load(keychainNames()))->user, typed);
}

TEST_F(WizardTest, TheSwitchKeepsOneReminderAndShowingItSchedulesNothing) {
    Installation::forceInstalled(true);
    Store& s = make();
    s.settings().set(SettingsKeys::onboardingStep, 1);
    s.settings().set(SettingsKeys::onboardingMailSent, true);
    s.settings().set(SettingsKeys::onboardingRemind, true); // stored on, but nothing pending
    // Opening must leave the stored switch and the pending reminder as they are, even though they
    // disagree here: the switch shows on, yet nothing gets scheduled just by showing it.
    open(s);
    ASSERT_EQ(shownView(), StepView::waiting);
    auto* toggle = stepView()->findChild<Switch*>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(KeyReminder::pending(s.settings()));

    // The list starts with false because the switch is on at first, so the four clicks give off,
    // on, off, on. After each one the stored setting and the pending reminder must agree. Ending
    // on true leaves a reminder for the check after the loop.
    for (const bool on : {false, true, false, true}) {
        QTest::mouseClick(toggle, Qt::LeftButton);
        uitest::settle();
        EXPECT_EQ(s.settings().get(SettingsKeys::onboardingRemind), on);
        EXPECT_EQ(KeyReminder::pending(s.settings()).has_value(), on);
    }
    // Reads through the optional without testing it, which relies on the last click having
    // switched the reminder on.
    EXPECT_GT(KeyReminder::pending(s.settings())->at, QDateTime::currentDateTime());
}

TEST_F(WizardTest, TheStepsAreWorkedFromTheKeyboard) {
    Store& s = fresh();
    OnboardingView& w = open(s);
    // Without an active window QApplication::focusWidget() is null, and the search by Tab below
    // could not tell where the focus went.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Presses Tab until the focus is on a widget `wanted` takes; false after a whole round.
    const auto tabTo = [&](const std::function<bool(QWidget*)>& wanted) {
        // The 100 is a bound and not a count of widgets. Tab runs in a ring, so with fewer stops
        // than that the search passes its start again, and a missing target ends in false instead
        // of a hang. Since Tab is pressed before the check, a target that already has the focus is
        // found after a full round.
        for (int i = 0; i < 100; ++i) {
            QWidget* focus = QApplication::focusWidget();
            // Before anything has the focus the key goes to the window itself. The focus is read
            // again after settling, since the press has moved it.
            QTest::keyClick(focus ? focus : &w, Qt::Key_Tab);
            uitest::settle();
            if ((focus = QApplication::focusWidget()) && wanted(focus)) return true;
        }
        return false;
    };
    const auto buttonTitled = [](const QString& title) {
        // The inner lambda keeps its own copy of the title, so it does not depend on how long the
        // argument of the outer call lives. Focused widgets that are no buttons fail the cast and
        // are passed over.
        return [title](QWidget* focus) {
            auto* b = qobject_cast<QAbstractButton*>(focus);
            return b && b->text() == title;
        };
    };
    ASSERT_TRUE(tabTo(buttonTitled(QStringLiteral("Los geht’s"))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    uitest::settle();
    ASSERT_EQ(shownView(), StepView::requestKey);
    // The rail's steps are reached too.
    ASSERT_TRUE(tabTo([](QWidget* focus) { return qobject_cast<StepRow*>(focus) != nullptr; }));
    uitest::shoot(&w, QStringLiteral("wizard-keyboard-focus"));
    ASSERT_TRUE(tabTo(buttonTitled(QStringLiteral("Mail ist raus"))));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    uitest::settle();
    ASSERT_EQ(shownView(), StepView::waiting);
    // The reminder's switch works with Space.
    ASSERT_TRUE(tabTo([](QWidget* focus) { return qobject_cast<Switch*>(focus) != nullptr; }));
    // The switch's first value is not set by this test, so the check is that Space flips it and
    // not that it ends on a certain value.
    const bool before = s.settings().get(SettingsKeys::onboardingRemind);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    uitest::settle();
    EXPECT_NE(s.settings().get(SettingsKeys::onboardingRemind), before);
}

// Takes the connect step through its input rules first and then through two refused tests. The
// first refusal happens with the login fields on screen, the second after re-entering the step has
// hidden them, so the refusal itself has to bring them back.
TEST_F(WizardTest, TheConnectStepAsksForWhatIsMissingAndReportsAFailedTest) {
    Store& s = fresh();
    OnboardingView& w = open(s);
    QTest::mouseClick(railRows()[4], Qt::LeftButton);
    uitest::settle();
    ASSERT_EQ(shownView(), StepView::connect);
    EXPECT_FALSE(cameBack());
    EXPECT_TRUE(shows(QStringLiteral("Mit Billbee verbinden")));
    const QString noAnswer = QStringLiteral("Noch keine Antwort? Kein Problem. Schließ Stapelmaus "
                                            "einfach, beim nächsten Start landest du wieder hier.");
    EXPECT_TRUE(shows(noAnswer));
    ASSERT_NE(field(QStringLiteral("shop@beispiel.de")), nullptr);
    ASSERT_NE(field(QStringLiteral("API-Passwort")), nullptr);
    // The pointer is used again after the typing below. That works because filling in the fields
    // does not lay the step anew; after the step has been left, the button is looked up afresh.
    QAbstractButton* test = button(QStringLiteral("Verbindung testen"));
    EXPECT_FALSE(test->isEnabled());

    // A clipboard without text leaves the key alone; a text comes in trimmed.
    auto* image = new QMimeData;
    image->setImageData(QImage(4, 4, QImage::Format_RGB32));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(image);
    click(QStringLiteral("Einfügen"));
    EXPECT_EQ(field(QStringLiteral("API-Key"))->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("  \tkey-4711 \n"));
    click(QStringLiteral("Einfügen"));
    // The blanks, the tab and the line break around the key are dropped on pasting. The hint about
    // a missing answer goes with the empty field and returns as soon as the key is emptied again.
    EXPECT_EQ(field(QStringLiteral("API-Key"))->text(), QStringLiteral("key-4711"));
    EXPECT_FALSE(shows(noAnswer));
    // An empty text is still text: it empties the field.
    QApplication::clipboard()->setText(QString());
    click(QStringLiteral("Einfügen"));
    EXPECT_EQ(field(QStringLiteral("API-Key"))->text(), QString());
    EXPECT_TRUE(shows(noAnswer));
    QApplication::clipboard()->setText(QStringLiteral("key-4711"));
    click(QStringLiteral("Einfügen"));

    // Three blanks are not an empty login, but the test button judges the login trimmed. With key
    // and password filled in, this is the one condition that still holds the button back.
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("   "));
    type(QStringLiteral("API-Passwort"), QStringLiteral("geheim"));
    // Both filled now, yet the fields stay under the seller's cursor until the step changes.
    EXPECT_NE(field(QStringLiteral("API-Passwort")), nullptr);
    EXPECT_FALSE(test->isEnabled()); // a login of blanks
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("packer@example.test"));
    ASSERT_TRUE(test->isEnabled());

    // A refused login says where its fields are: in this step, not in the settings window.
    const QString whereToLook = QStringLiteral("hier im Schritt „Verbinden“ prüfen");
    // One refusal is queued for one connection test; the second test further down queues its own.
    fake.enqueue("GET", "/shipment/shippingproviders", fake::Reply::empty(401));
    click(QStringLiteral("Verbindung testen"));
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));
    uitest::settle();
    const QString refused = result();
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Billbee lehnt die Zugangsdaten ab (401).")))
        << refused.toStdString();
    EXPECT_TRUE(refused.contains(whereToLook)) << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("Einstellungen")));
    EXPECT_TRUE(shows(refused));
    EXPECT_EQ(shownView(), StepView::connect);
    // The login, password and key were typed without a step change in between, so no incomplete
    // draft was stored earlier, and a complete set is kept out until it has passed. That is why
    // the keyring holds nothing at all rather than a part.
    EXPECT_EQ(run(Keychain::load(keychainNames())), std::nullopt) << "complete, untested";
    uitest::shoot(&w, QStringLiteral("wizard-connect-failed"));

    // Leaving the step drops the failure message, and entering it again decides anew which fields
    // are needed. The values typed before survive in the wizard, although the keyring does not
    // have them.
    click(QStringLiteral("Zurück"));
    QTest::mouseClick(railRows()[4], Qt::LeftButton);
    uitest::settle();
    EXPECT_TRUE(result().isEmpty());
    EXPECT_FALSE(shows(refused));
    // Login and password were both there when the step was entered: only the key is asked.
    EXPECT_EQ(field(QStringLiteral("shop@beispiel.de")), nullptr);
    EXPECT_EQ(field(QStringLiteral("API-Passwort")), nullptr);
    EXPECT_NE(field(QStringLiteral("API-Key")), nullptr);

    // Refused once more: the fields that hold login and password come back to be checked.
    fake.enqueue("GET", "/shipment/shippingproviders", fake::Reply::empty(401));
    click(QStringLiteral("Verbindung testen"));
    // The end of the test alone would be too early a sign: the fields return with a step that is
    // laid anew, and for a moment there may be no step view to search.
    ASSERT_TRUE(
        spinUntil([&] { return !busy() && stepView() && field(QStringLiteral("API-Passwort")); }));
    uitest::settle();
    EXPECT_TRUE(shows(refused));
    ASSERT_NE(field(QStringLiteral("shop@beispiel.de")), nullptr);
    EXPECT_EQ(field(QStringLiteral("shop@beispiel.de"))->text(),
              QStringLiteral("packer@example.test"));
    EXPECT_EQ(field(QStringLiteral("API-Passwort"))->text(), QStringLiteral("geheim"));
    uitest::shoot(&w, QStringLiteral("wizard-connect-refused-fields"));
}

// The connection test and the first load of the orders are separate. The providers answer, so the
// test passes and the wizard reaches its last step, while the orders answer with an error that
// this step has to show and offer to repeat.
TEST_F(WizardTest, AFailedFirstLoadShowsItselfAndLoadsAgainOnRequest) {
    Store& s = fresh();
    OnboardingView& w = open(s);
    QTest::mouseClick(railRows()[4], Qt::LeftButton);
    uitest::settle();
    QApplication::clipboard()->setText(QStringLiteral("test-api-key"));
    click(QStringLiteral("Einfügen"));
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("packer@example.test"));
    type(QStringLiteral("API-Passwort"), QStringLiteral("geheim"));
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(2)));
    fake.answer("GET", "/orders",
                fake::Reply::json(R"({"ErrorCode":1,"ErrorMessage":"Wartung","Data":null})", 400));
    click(QStringLiteral("Verbindung testen"));
    ASSERT_TRUE(spinUntil([&] { return stepView() && shownView() == StepView::done; }));
    // Waited for separately, because the last step can show while the orders are still loading.
    ASSERT_TRUE(spinUntil([&] { return s.phase().kind == Store::Phase::failed; }));
    uitest::settle();
    const auto lines = stepView()->findChildren<Summary*>();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0]->value(), QStringLiteral("verbunden · Laden fehlgeschlagen"));
    auto* failed = stepView()->findChild<QWidget*>(QStringLiteral("loadFailed"));
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->isVisible());
    EXPECT_TRUE(shows(s.phase().message));
    // Keeps the check above meaningful: looking for an empty message would prove nothing about
    // what is on screen.
    EXPECT_FALSE(s.phase().message.isEmpty());
    uitest::shoot(&w, QStringLiteral("wizard-done-load-failed"));

    // Replaces the error reply before the button is clicked, so the repeated request gets the two
    // orders.
    fake.answer("GET", "/orders", fake::Reply::json(ordersPage({wireOrder(1), wireOrder(2)})));
    click(QStringLiteral("Erneut laden"));
    ASSERT_TRUE(spinUntil([&] { return s.phase().kind == Store::Phase::ready; }));
    uitest::settle();
    // The summary lines and the failure box were looked up before the reload and are read again
    // here, so the step has to update them in place and not lay itself anew.
    EXPECT_EQ(lines[0]->value(), QStringLiteral("verbunden · 2 offene Bestellungen"));
    EXPECT_FALSE(failed->isVisible());
}

TEST_F(WizardTest, PrinterChoicesAreStoredAtOnceAndSummedUp) {
    // A missing test queue fails this test with a hint, since the rows, the test print and the
    // summary below all need it.
    ASSERT_FALSE(CupsQueues::labelQueue().isEmpty())
        << CupsQueues::missingSchedulerHint().toStdString();
    Store& s = fresh();
    s.settings().set(SettingsKeys::onboardingStep, 3);
    OnboardingView& w = open(s);
    ASSERT_EQ(shownView(), StepView::printer);
    // The test asks for the printers itself, so that the rows can be compared with the machine's
    // real queues. waitFor runs an event loop until the answer is in.
    const Printing::PrinterList list = QCoro::waitFor(Printing::printerListAsync());
    const QStringList& printers = list.queues;
    ASSERT_TRUE(printers.contains(CupsQueues::labelQueue()));
    // The step fills when the print service has answered.
    ASSERT_TRUE(spinUntil([&] {
        // One row more than there are queues, for the system default: two queues make three rows.
        // Until the answer arrives there is just the default row.
        return stepView() && stepView()->findChildren<PrinterRow*>().size() == printers.size() + 1;
    }));
    const auto rows = stepView()->findChildren<PrinterRow*>();
    EXPECT_FALSE(hasNamed(stepView(), QStringLiteral("printersSilentNote")));
    EXPECT_EQ(rows[0]->name(), systemDefaultName(list.systemDefault));
    EXPECT_TRUE(rows[0]->selected());
    EXPECT_FALSE(shows(QStringLiteral("Testdruck gesendet.")));

    PrinterRow* label = nullptr;
    for (PrinterRow* row : rows)
        if (row->name() == CupsQueues::labelQueue()) label = row;
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    uitest::settle();
    // The choice is read under its literal key and without leaving the step, which checks both the
    // stored name and that nothing waits for "Weiter".
    EXPECT_EQ(s.settings().text(QStringLiteral("printer")), CupsQueues::labelQueue());
    EXPECT_TRUE(label->selected());
    EXPECT_FALSE(rows[0]->selected());

    // Taken before the click because the queue may have handled earlier jobs; a higher number
    // afterwards shows that this test print got there.
    const int before = CupsQueues::settledJob(CupsQueues::labelQueue());
    QAbstractButton* testButton = button(QStringLiteral("Testetikett drucken"));
    ASSERT_NE(testButton, nullptr);
    // Measured in window coordinates, so a shift of any widget around the button would show up as
    // well.
    const QPoint testButtonAt = testButton->mapTo(&w, QPoint());
    click(QStringLiteral("Testetikett drucken"));
    const auto testResult = [&] {
        return named<QLabel>(stepView(), QStringLiteral("testPrintResult"))->text();
    };
    ASSERT_TRUE(wf::spinUntil([&] { return !testResult().isEmpty(); }));
    EXPECT_EQ(testResult(), QStringLiteral("Testdruck gesendet."));
    EXPECT_TRUE(shows(QStringLiteral("Testdruck gesendet.")));
    uitest::settle();
    // The result comes beside the button; the button stays where it was.
    EXPECT_EQ(testButton->mapTo(&w, QPoint()), testButtonAt);
    EXPECT_GT(CupsQueues::settledJob(CupsQueues::labelQueue()), before);

    auto* packPrinter = stepView()->findChild<QComboBox*>();
    ASSERT_NE(packPrinter, nullptr);
    EXPECT_EQ(packPrinter->currentText(), QStringLiteral("Jedes Mal im Druckdialog wählen"));
    packPrinter->setCurrentIndex(packPrinter->findText(CupsQueues::pdfQueue()));
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it by hand to stand in for the pick.
    emit packPrinter->activated(packPrinter->currentIndex());
    const auto pills = stepView()->findChildren<SegmentPillsBase*>();
    ASSERT_EQ(pills.size(), 2);
    QTest::mouseClick(pills[0]->segments()[1], Qt::LeftButton); // Beidseitig
    QTest::mouseClick(pills[1]->segments()[1], Qt::LeftButton); // Schwarz-Weiß
    uitest::settle();
    EXPECT_EQ(s.settings().text(QStringLiteral("packPrinter")), CupsQueues::pdfQueue());
    // The fallback passed to flag() is the opposite of the expected value here and in the next
    // check, so a setting that was never written fails instead of passing by its default.
    EXPECT_TRUE(s.settings().flag(QStringLiteral("packDuplex"), false));
    EXPECT_FALSE(s.settings().flag(QStringLiteral("packColor"), true));
    uitest::shoot(&w, QStringLiteral("wizard-printer"));

    // Leaving and coming back keeps the last test result.
    click(QStringLiteral("Weiter"));
    click(QStringLiteral("Zurück"));
    EXPECT_TRUE(shows(QStringLiteral("Testdruck gesendet.")));

    // The summary on the last step reads what was chosen.
    s.settings().set(SettingsKeys::onboardingStep, 5);
    uitest::settle();
    const auto lines = stepView()->findChildren<Summary*>();
    ASSERT_EQ(lines.size(), 3);
    // The stored step was set to 5 directly, past the connect step, so the lines can only have
    // their text from the settings. With a queue named "Laser" the pack list would read "Laser ·
    // beidseitig · schwarz-weiß".
    EXPECT_EQ(lines[1]->value(), CupsQueues::labelQueue());
    EXPECT_EQ(lines[2]->value(),
              CupsQueues::pdfQueue() + QStringLiteral(" · beidseitig · schwarz-weiß"));
    // A queue name longer than the line ends in "…" at the line's end.
    s.settings().setText(SettingsKeys::packPrinter,
                         QStringLiteral("Buero_Laserdrucker_HP_LaserJet_Pro_MFP_M428fdw_Lager_"
                                        "Halle_3_zweiter_Stock_links_neben_der_Packstation"));
    uitest::settle();
    auto* packList = lines[2]->findChild<ElidedLabel*>();
    ASSERT_NE(packList, nullptr);
    EXPECT_TRUE(packList->isElided());
    // Being elided is not enough: a label could shorten its text and still stick out of the line.
    EXPECT_LE(packList->geometry().right(), lines[2]->contentsRect().right());
}

// A wizard closed while the print service keeps its printer question waiting takes the
// question with it: the tool is stopped and no wait is left behind (LeakSanitizer sees one).
TEST_F(WizardTest, ClosingThePrinterStepEndsItsPrinterQuestion) {
    // Declared first and so destroyed last: the print service stays silent until the test has
    // ended.
    const schedulers::Silent silent;
    // Only the closing can end the wait.
    Printing::setToolTimeLimit(std::chrono::hours(1));
    // Tools from elsewhere may still be running, so the checks compare with this count and not
    // with zero.
    const int before = Printing::runningTools();
    Store& s = make();
    s.settings().set(SettingsKeys::onboardingStep, 3);
    open(s);
    ASSERT_EQ(shownView(), StepView::printer);
    ASSERT_EQ(Printing::runningTools(), before + 1);
    ownWizard.reset();
    // At most the earlier count, since a tool counted before may have ended too. The wait gives up
    // after 60 seconds, far below the hour allowed to a tool, so a pass cannot come from the time
    // limit.
    EXPECT_TRUE(spinUntil([&] { return Printing::runningTools() <= before; }, 60000));
}

// The step shows at once, before the print service has said anything, and the window keeps
// working while it waits. Only a service that answered can say there is no printer; one that
// does not answer is named where the printers would be.
TEST_F(WizardTest, ThePrinterStepShowsAtOnceAndSaysWhenThePrintServiceIsSilent) {
    const QString noPrinter = QStringLiteral(
        "Kein Drucker gefunden. Schließ ihn an und richte ihn in den Systemeinstellungen ein. Du "
        "kannst den Schritt auch überspringen und das später unter Einstellungen → Drucker "
        "nachholen.");
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "missing, so it answers with no printer");
        // The wizard outlives the loop body, unlike the scheduler of its pass, so it is closed
        // before the next scheduler takes over.
        ownWizard.reset();
        const schedulers::SilentOrMissing scheduler(silent);
        Store& s = make();
        s.settings().set(SettingsKeys::onboardingStep, 3);
        int ticks = 0;
        QTimer ticker;
        // Ticks arrive only while the event loop runs, so their number shows whether the window
        // stayed responsive. The counter is declared before the timer and therefore outlives the
        // connection that refers to it.
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(20);
        OnboardingView& w = open(s);
        ASSERT_EQ(shownView(), StepView::printer);
        auto rows = stepView()->findChildren<PrinterRow*>();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(rows[0]->selected());
        // The missing one may have answered already.
        if (silent) {
            // Checked for the silent service alone, whose answer cannot have come in yet; claiming
            // that there is no printer would be premature here.
            EXPECT_FALSE(shows(noPrinter)) << "nothing is known yet";
        }

        const auto answered = [&] {
            // The step is laid anew when they arrive; wait until it shows.
            return stepView() && (shows(Printing::serviceSilentReason) || shows(noPrinter));
        };
        ASSERT_TRUE(spinUntil(answered));
        // Exactly one of the two texts may show: the reason for a silent service, or the hint for
        // one that answered with an empty list.
        EXPECT_EQ(shows(Printing::serviceSilentReason), silent);
        EXPECT_EQ(shows(noPrinter), !silent);
        // Looked up again because the answer laid the step anew; the rows found before belong to
        // the former one.
        rows = stepView()->findChildren<PrinterRow*>();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]->name(), QStringLiteral("Systemstandard"));
        EXPECT_TRUE(rows[0]->selected());
        EXPECT_FALSE(button(QStringLiteral("Testetikett drucken"))->isEnabled());
        // More than 10 ticks at 20 ms means the event loop kept turning for roughly 200 ms or
        // longer during the wait.
        if (silent) {
            // The service kept the question for the whole time limit meanwhile.
            EXPECT_GT(ticks, 10);
            uitest::shoot(&w, QStringLiteral("wizard-printer-silent"));
        } else {
            // The faded pack-list column at the smallest window: its hint keeps all its
            // lines whole.
            w.resize(1080, 700);
            uitest::settle();
            uitest::shoot(&w, QStringLiteral("wizard-printer-none-small"));
            for (QLabel* label : stepView()->findChildren<QLabel*>()) {
                if (label->wordWrap() && label->isVisible()) {
                    // heightForWidth() gives the height that the wrapped text needs at the label's
                    // present width. A label lower than that would cut off its last line. Hidden
                    // labels are left out, as their size says nothing about what is seen.
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                        << label->text().toStdString() << " " << label->width();
                }
            }
        }
    }
}
