#pragma once

#include "client/Credentials.h"
#include "ui/onboarding/WizardState.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class BrandButton;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class Settings;
class Picker;
class PrinterRow;
class SegmentPillsBase;
class Spinner;
class StepRow;
class Store;
class Summary;
class Switch;
namespace Printing {
struct PrinterList;
}

// The first-run wizard: a rail of the six steps on the left, the current step in a scrolling
// column, the step's buttons at the bottom. It leads from requesting an API key at Billbee to
// a tested connection. Its progress lives in the settings (step, mail sent, reminder wish,
// finishing) and the credentials typed so far in the store's draft, so a seller who quits
// while waiting for Billbee's key comes back to the same place. The main window makes it
// afresh each time it comes on screen; it reads the credentials then. The printer step asks the
// print service for the printers when it first shows, without waiting: it fills when they
// arrive.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    using Step = Onboarding::Step;
    using StepView = Onboarding::StepView;

    explicit OnboardingView(Store& store, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // Keeps the draft, forgets the last test's message and moves to the step.
    void go(Step step);
    // The connection test with the typed credentials (trimmed); on success the wizard shows
    // the done step until "Packtisch öffnen".
    QCoro::Task<void> connectNow();

    // What ends the application after "Später weitermachen" (tests put their own).
    void setQuit(std::function<void()> quit) { quit_ = std::move(quit); }

    static constexpr int railWidth = 236;
    static constexpr int contentMaxWidth = 680;

private:
    // The parts of the current step that follow the state without a rebuild.
    struct Live {
        QLabel* mailBody = nullptr;
        BrandButton* copy = nullptr;
        QLineEdit* keyField = nullptr;
        // The login field of the connect step, when it asks for the login again.
        QLineEdit* loginField = nullptr;
        QWidget* noKeyCallout = nullptr;
        QWidget* errorBox = nullptr;
        QLabel* errorText = nullptr;
        QList<std::pair<QString, PrinterRow*>> printerRows;
        QLabel* testResult = nullptr;
        Picker* packPrinter = nullptr;
        SegmentPillsBase* duplex = nullptr;
        SegmentPillsBase* color = nullptr;
        Summary* billbee = nullptr;
        Summary* labels = nullptr;
        Summary* packList = nullptr;
        QWidget* loadFailed = nullptr;
        QLabel* loadFailedText = nullptr;
        BrandButton* testConnection = nullptr;
        Spinner* busy = nullptr;
        Switch* remind = nullptr;
    };

    // --- frame and state (OnboardingView.cpp) ---
    Onboarding::Progress progress() const;
    // How the rail marks a step.
    Onboarding::RailState state(Step step) const;
    QWidget* buildRail();
    // Makes the step view and its button row anew when the view to show changed.
    void sync();
    void rebuild();
    // Updates what follows the state within the shown view.
    void refresh();
    QHBoxLayout* buildActions(StepView view);
    void startConnect();
    // A step that opens takes the focus on its first control, unless the seller works
    // elsewhere meanwhile.
    void focusFirstControl();
    // After a failed test started from the keyboard: the focus on the login field when the
    // service refused the login, else on "Verbindung testen".
    void focusAfterFailure();
    // Keeps the draft, then quits; says so and stays when the keyring refused it.
    void laterAndQuit();
    void draftKept(bool kept);
    void openTable();
    void setStepRaw(qint64 raw);
    Settings& settings() const;

    // --- welcome and key request (WelcomeSteps.cpp) ---
    QWidget* welcomeStep();
    QWidget* requestKeyStep();
    QWidget* waitingStep();
    void openMail();
    void copyMail();
    // A one-line field bound to one of the typed credentials.
    QLineEdit* credentialField(QString Credentials::*member, const QString& placeholder,
                               bool secret);

    // --- password, printer, connect and done (SetupSteps.cpp) ---
    QWidget* apiPasswordStep();
    QWidget* printerStep();
    QWidget* connectStep();
    QWidget* doneStep();
    QWidget* errorBox();
    void askForPrinters();
    void printersArrived(const Printing::PrinterList& found);
    void choosePrinter(const QString& name);
    void printTestLabel();
    void paste();

    Store& store_;
    std::function<void()> quit_;
    StepView view_ = StepView::welcome;
    bool built_ = false;

    // View state.
    Credentials c_;
    bool cameBack_ = false;
    bool showMail_ = false;
    bool copied_ = false;
    bool busy_ = false;
    // The service refused the login: the connect step shows the login fields again.
    bool askLogin_ = false;
    QString result_;
    // What the print service said so far.
    enum class PrinterAnswer { unasked, awaited, listed, silent };
    PrinterAnswer printerAnswer_ = PrinterAnswer::unasked;
    QStringList printers_;
    QString systemDefault_;
    QString testResult_;

    QList<StepRow*> railRows_;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* contentColumn_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* actionsHolder_ = nullptr;
    QWidget* actions_ = nullptr;
    Live live_;
};
