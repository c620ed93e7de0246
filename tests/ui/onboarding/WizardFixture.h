#pragma once

#include "settings/SettingsKeys.h"
#include "store/WorkflowFixture.h"
#include "ui/main/MainWindowTesting.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/StepRow.h"
#include "ui/onboarding/WizardState.h"

#include <QAbstractButton>
#include <QDesktopServices>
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
        mw::showAt(wizard, QSize(1180, 760));
        return *wizard;
    }

    void click(const QString& title) {
        QAbstractButton* button = wizard->button(title);
        ASSERT_NE(button, nullptr) << title.toStdString();
        ASSERT_TRUE(button->isEnabled()) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        mw::settle();
    }

    // The visible field of the step with this placeholder.
    QLineEdit* field(const QString& placeholder) const {
        for (QLineEdit* f : wizard->stepView()->findChildren<QLineEdit*>())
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
        mw::settle();
    }

    // Whether a label of the step shows exactly this text.
    bool shows(const QString& text) const {
        for (QLabel* label : wizard->stepView()->findChildren<QLabel*>())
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
