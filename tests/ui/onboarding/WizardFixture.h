#pragma once

#include "settings/SettingsKeys.h"
#include "store/WorkflowFixture.h"
#include "ui/common/UiTesting.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/StepRow.h"
#include "ui/onboarding/WizardState.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <memory>

// Takes the links the application asks the desktop to open ("mailto:", "https:").
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    LinkCatcher() {
        for (const char* scheme : {"mailto", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~LinkCatcher() override {
        for (const char* scheme : {"mailto", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// A store on temporary files with its own keyring item, talking to the fake service, and the
// wizard on it, shown offscreen. "Später weitermachen" counts quits instead of ending the run.
class WizardTest : public WorkflowTest {
protected:
    // A store started without stored credentials: it asks for setup.
    Store& fresh() {
        Store& s = make();
        s.start();
        EXPECT_TRUE(wf::spinUntil([&] { return s.phase().kind == Store::Phase::needsSetup; }));
        return s;
    }

    OnboardingView& open(Store& s) {
        ownWizard = std::make_unique<OnboardingView>(s);
        wizard = ownWizard.get();
        wizard->setQuit([this] { ++quits; });
        uitest::showAt(wizard, QSize(1180, 760));
        return *wizard;
    }

    // The step view shown, found by its name; null while none is.
    QWidget* stepView() const {
        static const char* const names[] = {"welcomeStep",     "requestKeyStep", "waitingStep",
                                            "apiPasswordStep", "printerStep",    "connectStep",
                                            "doneStep"};
        for (const char* name : names)
            for (QWidget* view : allNamed(wizard.data(), QString::fromLatin1(name)))
                if (!view->isHidden()) return view;
        return nullptr;
    }

    // Which step the wizard shows.
    Onboarding::StepView shownView() const {
        using StepView = Onboarding::StepView;
        static const QHash<QString, StepView> views{
            {"welcomeStep", StepView::welcome}, {"requestKeyStep", StepView::requestKey},
            {"waitingStep", StepView::waiting}, {"apiPasswordStep", StepView::apiPassword},
            {"printerStep", StepView::printer}, {"connectStep", StepView::connect},
            {"doneStep", StepView::done}};
        const QWidget* view = stepView();
        EXPECT_NE(view, nullptr) << "no step is shown";
        return view ? views.value(view->objectName()) : StepView::welcome;
    }

    // The steps of the rail, top to bottom.
    QList<StepRow*> railRows() const { return wizard->findChildren<StepRow*>(); }

    // The visible button with this title in the step or its button row; null when none.
    QAbstractButton* button(const QString& title) const {
        for (QAbstractButton* b : wizard->findChildren<QAbstractButton*>())
            if (b->text() == title && b->isVisibleTo(wizard)) return b;
        return nullptr;
    }

    // Whether the connection test runs: its spinner turns.
    bool busy() const {
        for (QWidget* spinner : allNamed(wizard.data(), QStringLiteral("connectSpinner")))
            if (spinner->isVisibleTo(wizard)) return true;
        return false;
    }

    // The error the step shows under its fields; empty while none is shown.
    QString result() const {
        for (QWidget* box : allNamed(wizard.data(), QStringLiteral("connectError")))
            if (box->isVisibleTo(wizard))
                return named<QLabel>(box, QStringLiteral("connectErrorText"))->text();
        return {};
    }

    // Whether the connect step greets a seller who comes back to it.
    bool cameBack() const { return shows(QStringLiteral("Ist der Key von Billbee schon da?")); }

    void click(const QString& title) {
        QAbstractButton* button = this->button(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        ASSERT_TRUE(button->isEnabled()) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        uitest::settle();
    }

    // The visible field of the step with this placeholder.
    QLineEdit* field(const QString& placeholder) const {
        for (QLineEdit* f : stepView()->findChildren<QLineEdit*>())
            if (f->placeholderText() == placeholder && f->isVisibleTo(wizard)) return f;
        return nullptr;
    }

    void type(const QString& placeholder, const QString& text) {
        QLineEdit* f = field(placeholder);
        ASSERT_NE(f, nullptr) << placeholder.toStdString();
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        // Key by key, with the characters' text, so umlauts type as well.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, f, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        uitest::settle();
    }

    // Whether a label of the step shows exactly this text.
    bool shows(const QString& text) const {
        for (QLabel* label : stepView()->findChildren<QLabel*>())
            if (label->text() == text && label->isVisibleTo(wizard)) return true;
        return false;
    }

    Onboarding::Progress stored() const {
        return {settings->get(SettingsKeys::onboardingStep),
                settings->get(SettingsKeys::onboardingMailSent),
                settings->get(SettingsKeys::onboardingFinishing)};
    }

    // The wizard the helpers work on: one opened alone, or the one a window made.
    QPointer<OnboardingView> wizard;
    std::unique_ptr<OnboardingView> ownWizard;
    int quits = 0;
};
