// The wizard from the keyboard alone: every Tab stop of every step is a control the seller
// sees, with its ring; Return and Space at each stop do what the stop says and nothing else;
// the focus stays in the step after a failed connection test; and the preview with demo data
// leaves the seller's own progress alone.
#include "WizardFixture.h"
#include "ui/common/Picker.h"
#include "ui/common/TabWalk.h"
#include "ui/onboarding/WizardPieces.h"
#include "ui/theme/Switch.h"

#include <QApplication>
#include <QClipboard>

using namespace Onboarding;
using namespace wf;

using tabwalk::describe;
using tabwalk::isControl;
using tabwalk::tab;

class WizardKeyboardTest : public WizardTest {
protected:
    QList<QWidget*> walk() { return tabwalk::walk(wizard); }

    // The shown step, built afresh as the rail would show it; the printer step once the print
    // service has answered, as its rows come then.
    void show(Step step) {
        wizard->go(step);
        uitest::settle();
        if (step != Step::printer) return;
        EXPECT_TRUE(spinUntil([&] {
            return stepView() && (stepView()->findChildren<PrinterRow*>().size() > 1 ||
                                  hasNamed(stepView(), QStringLiteral("printersSilentNote")) ||
                                  printersAnswered());
        }));
    }

    // Whether the printer step shows the print service's answer (printers, none, or silence).
    bool printersAnswered() const {
        for (QLabel* label : stepView()->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Kein Drucker gefunden"))) return true;
        return false;
    }

    // A control of the shown step (or its button row) that stands for `stop` of an earlier
    // build of it: the same kind with the same text or name.
    QWidget* counterpart(const std::string& stop) const {
        for (QWidget* widget : wizard->findChildren<QWidget*>())
            if (isControl(widget) && widget->isVisible() && describe(widget) == stop) return widget;
        return nullptr;
    }
};

TEST_F(WizardKeyboardTest, EveryStopOfEveryStepIsAControlInViewWithItsRing) {
    Store& s = fresh();
    s.settings().set(SettingsKeys::onboardingMailSent, true);
    OnboardingView& w = open(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const Step step :
         {Step::welcome, Step::requestKey, Step::apiPassword, Step::printer, Step::connect}) {
        SCOPED_TRACE(railTitle(step).toStdString());
        show(step);
        if (step == Step::requestKey) {
            // The wait for the key, with the reminder's switch, on and off.
            ASSERT_EQ(shownView(), StepView::waiting);
            for (const bool on : {false, true}) {
                s.settings().set(SettingsKeys::onboardingRemind, on);
                uitest::settle();
                const QList<QWidget*> stops = walk();
                EXPECT_EQ(std::count_if(
                              stops.begin(), stops.end(),
                              [](QWidget* stop) { return qobject_cast<Switch*>(stop) != nullptr; }),
                          1);
            }
            continue;
        }
        const QList<QWidget*> stops = walk();
        // The rail's five steps that can be entered, and the step's own controls.
        EXPECT_EQ(std::count_if(stops.begin(), stops.end(),
                                [](QWidget* stop) { return qobject_cast<StepRow*>(stop); }),
                  5);
        EXPECT_GT(stops.size(), 5);
    }
    // The summary at the end.
    s.settings().set(SettingsKeys::onboardingStep, 5);
    uitest::settle();
    ASSERT_EQ(shownView(), StepView::done);
    EXPECT_NE(counterpart("BrandButton Packtisch öffnen"), nullptr);
    const QList<QWidget*> stops = walk();
    EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [](QWidget* stop) {
        return describe(stop) == "BrandButton Packtisch öffnen";
    }));
}

TEST_F(WizardKeyboardTest, ReturnAndSpaceAtEveryStopDoOnlyWhatTheStopSays) {
    LinkCatcher links;
    Store& s = fresh();
    s.settings().set(SettingsKeys::onboardingMailSent, true);
    OnboardingView& w = open(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Typed credentials, so that "Verbindung testen" is a stop too; the service refuses them.
    show(Step::connect);
    QApplication::clipboard()->setText(QStringLiteral("test-api-key"));
    click(QStringLiteral("Einfügen"));
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("packer@example.test"));
    type(QStringLiteral("API-Passwort"), QStringLiteral("geheim"));
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::empty(500));
    for (const Step step :
         {Step::welcome, Step::requestKey, Step::apiPassword, Step::printer, Step::connect}) {
        SCOPED_TRACE(railTitle(step).toStdString());
        show(step);
        QList<std::string> stops;
        for (QWidget* stop : walk())
            stops << describe(stop);
        for (const std::string& stop : std::as_const(stops)) {
            // The test label goes to a real printer; its road is tested on its own.
            if (stop.find("Testetikett drucken") != std::string::npos) continue;
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
                SCOPED_TRACE(stop + (key == Qt::Key_Return ? " Return" : " Space"));
                show(step);
                QWidget* control = counterpart(stop);
                ASSERT_NE(control, nullptr);
                control->setFocus(Qt::TabFocusReason);
                QTest::keyClick(control, key);
                uitest::settle();
                ASSERT_TRUE(spinUntil([&] { return !busy(); }));
                uitest::settle();
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    QTest::keyClick(popup, Qt::Key_Escape);
                    uitest::settle();
                }
                // The focus is on a control of the wizard the seller sees.
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                EXPECT_TRUE(w.isAncestorOf(focus)) << describe(focus);
                EXPECT_TRUE(focus->isVisible()) << describe(focus);
                EXPECT_TRUE(isControl(focus)) << describe(focus);
            }
        }
    }
    // Nothing reached the service but the connection tests.
    for (const fake::Request& request : fake.requests())
        EXPECT_EQ(request.method + u' ' + request.path,
                  QStringLiteral("GET /shipment/shippingproviders"));
}

TEST_F(WizardKeyboardTest, AFailedTestLeavesTheFocusInTheStep) {
    Store& s = fresh();
    OnboardingView& w = open(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    show(Step::connect);
    QApplication::clipboard()->setText(QStringLiteral("test-api-key"));
    click(QStringLiteral("Einfügen"));
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("packer@example.test"));
    type(QStringLiteral("API-Passwort"), QStringLiteral("geheim"));
    // Reached by Tab, started with Space; a slow failure.
    fake.enqueue("GET", "/shipment/shippingproviders",
                 fake::Reply::empty(500).heldUntil(QStringLiteral("failed")));
    QAbstractButton* test = button(QStringLiteral("Verbindung testen"));
    for (int i = 0; i < 40 && QApplication::focusWidget() != test; ++i)
        tab(&w);
    ASSERT_EQ(QApplication::focusWidget(), test);
    QTest::keyClick(test, Qt::Key_Space);
    uitest::settle();
    ASSERT_TRUE(busy());
    // Meanwhile no step of the rail holds the focus, so a Space opens none.
    EXPECT_EQ(qobject_cast<StepRow*>(QApplication::focusWidget()), nullptr);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Space);
    fake.open(QStringLiteral("failed"));
    ASSERT_TRUE(spinUntil([&] { return !busy(); }));
    uitest::settle();
    EXPECT_FALSE(result().isEmpty());
    EXPECT_EQ(shownView(), StepView::connect);
    EXPECT_EQ(QApplication::focusWidget(), test);

    // Refused, the login comes back into the step: the focus goes to it, and typing lands
    // there.
    fake.enqueue("GET", "/shipment/shippingproviders", fake::Reply::empty(401));
    QTest::keyClick(test, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] {
        return !busy() && stepView() && field(QStringLiteral("shop@beispiel.de")) &&
               QApplication::focusWidget() == field(QStringLiteral("shop@beispiel.de"));
    }));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    uitest::settle();
    EXPECT_EQ(field(QStringLiteral("shop@beispiel.de"))->text(),
              QStringLiteral("packer@example.testx"));
}

// Forward through the wizard with Tab and Return alone: each step that opens holds the focus
// on its first control, never on the rail, where a Return would open an earlier step.
TEST_F(WizardKeyboardTest, EachStepOpensWithTheFocusOnItsFirstControl) {
    Store& s = fresh();
    OnboardingView& w = open(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    fake.answer("GET", "/shipment/shippingproviders", fake::Reply::json(providers(2)));
    fake.answer("GET", "/orders", fake::Reply::json(ordersPage({wireOrder(1)})));
    // The first control of the step shown: its first Tab stop after the rail.
    const auto firstControl = [&]() -> QWidget* {
        QWidget* lastRow = railRows().last();
        for (QWidget* next = lastRow->nextInFocusChain(); next != lastRow;
             next = next->nextInFocusChain())
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
                w.isAncestorOf(next) && !qobject_cast<StepRow*>(next))
                return next;
        return nullptr;
    };
    const auto expectFocusInStep = [&](StepView view) {
        ASSERT_TRUE(spinUntil([&] { return stepView() && shownView() == view; }));
        uitest::settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_FALSE(qobject_cast<StepRow*>(focus)) << describe(focus);
        EXPECT_TRUE(w.isAncestorOf(focus) && isControl(focus) && focus->isVisible())
            << describe(focus);
        EXPECT_EQ(focus, firstControl()) << describe(focus) << " / " << describe(firstControl());
    };
    const auto returnAt = [&](const QString& title) {
        QAbstractButton* target = button(title);
        ASSERT_NE(target, nullptr) << title.toStdString();
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            tab(&w);
        ASSERT_EQ(QApplication::focusWidget(), target) << title.toStdString();
        QTest::keyClick(target, Qt::Key_Return);
        uitest::settle();
    };

    expectFocusInStep(StepView::welcome);
    returnAt(QStringLiteral("Los geht’s"));
    expectFocusInStep(StepView::requestKey);
    returnAt(QStringLiteral("Ich habe schon einen Key"));
    expectFocusInStep(StepView::apiPassword);
    returnAt(QStringLiteral("Weiter"));
    expectFocusInStep(StepView::printer);
    returnAt(QStringLiteral("Weiter"));
    expectFocusInStep(StepView::connect);
    QApplication::clipboard()->setText(QStringLiteral("test-api-key"));
    click(QStringLiteral("Einfügen"));
    type(QStringLiteral("shop@beispiel.de"), QStringLiteral("packer@example.test"));
    type(QStringLiteral("API-Passwort"), QStringLiteral("geheim"));
    returnAt(QStringLiteral("Verbindung testen"));
    expectFocusInStep(StepView::done);
}

TEST_F(WizardKeyboardTest, APreviewWithDemoDataLeavesTheSellersProgressAlone) {
    // A seller waiting for the key: the mail is out, the reminder wished, the password step
    // reached.
    {
        Settings seller(dir.filePath(QStringLiteral("Stapelmaus.conf")));
        seller.set(SettingsKeys::onboardingStep, 2);
        seller.set(SettingsKeys::onboardingMailSent, true);
        seller.set(SettingsKeys::onboardingRemind, true);
        seller.sync();
    }
    const auto sellers = [this] {
        Settings file(dir.filePath(QStringLiteral("Stapelmaus.conf")));
        return std::tuple(file.get(SettingsKeys::onboardingStep),
                          file.get(SettingsKeys::onboardingMailSent),
                          file.get(SettingsKeys::onboardingRemind),
                          file.contains(SettingsKeys::onboardingFinishing));
    };
    const auto before = sellers();
    Store& s = make({QStringLiteral("--demo"), QStringLiteral("--onboarding")});
    s.start();
    ASSERT_TRUE(spinUntil([&] { return s.phase().kind == Store::Phase::needsSetup; }));
    OnboardingView& w = open(s);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The preview starts at the beginning and walks on as the seller's own would.
    EXPECT_EQ(shownView(), StepView::welcome);
    click(QStringLiteral("Los geht’s"));
    click(QStringLiteral("Mail ist raus"));
    ASSERT_EQ(shownView(), StepView::waiting);
    QTest::mouseClick(stepView()->findChild<Switch*>(), Qt::LeftButton);
    uitest::settle();
    click(QStringLiteral("Solange API-Passwort anlegen"));
    click(QStringLiteral("Weiter"));
    click(QStringLiteral("Weiter"));
    ASSERT_EQ(shownView(), StepView::connect);
    EXPECT_EQ(stored().stepRaw, 4);
    EXPECT_TRUE(stored().mailSent);
    EXPECT_TRUE(s.settings().get(SettingsKeys::onboardingRemind));
    s.settings().set(SettingsKeys::onboardingFinishing, true);
    s.settings().sync();
    // The seller's file holds what it held.
    EXPECT_EQ(sellers(), before);
    ownWizard.reset();
    store.reset();
    EXPECT_EQ(sellers(), before);
}
