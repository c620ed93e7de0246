/*
 * Drives the printer pane of the settings window against print queues and checks what its pickers
 * show, what reaches the settings and what the two test prints report. Stored settings a test
 * starts from are written first, because the pane reads them while it opens. openPrinters() then
 * opens the window, chooses the pane and waits for its lists, after which the test clicks, types
 * or emits signals. Lists and print results arrive through the event loop, so the checks wait for
 * a signal, a label text or a newer job on the queue. Tests that need a silent or missing print
 * service set it up before the pane opens.
 */
#include "ui/settings/PrinterPane.h"

#include "SettingsTesting.h"
#include "printing/CupsQueues.h"
#include "printing/PackList.h"
#include "printing/Schedulers.h"
#include "settings/SettingsKeys.h"
#include "support/AwaitTask.h"
#include "support/ChildTests.h"
#include "ui/common/Picker.h"
#include "ui/theme/BrandButton.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using settings_test::settle;
using settings_test::shoot;

using test_support::answerNextDialog;

// Adds the print queues to the settings window fixture. The window, the settings and the pane
// lookup come from the base class, so a test only picks the queue it prints on.
class PrinterPaneTest : public SettingsWindowTest {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp() and keeps the test body from running, so a machine
        // without a label queue reports these tests as skipped instead of failed. make() is not
        // reached in that case.
        if (CupsQueues::labelQueue().isEmpty())
            GTEST_SKIP() << CupsQueues::missingSchedulerHint().toStdString();
        make();
    }

    // Returns the pane with its lists loaded. If they do not arrive within 20 seconds the test is
    // marked as failed but goes on with the pane as it is.
    PrinterPane& openPrinters() {
        open();
        view->choose(SettingsPane::printer);
        auto& p = pane<PrinterPane>();
        // The lists are read on a worker thread: they arrive after the pane is made.
        QSignalSpy loaded(&p, &PrinterPane::listsLoaded);
        // wait() counts only a signal that arrives while it waits. Nothing that runs the event
        // loop may therefore come between choosing the pane and this line, or listsLoaded could
        // pass unseen.
        EXPECT_TRUE(loaded.wait(20000));
        settle();
        return p;
    }

    // Waits until the format picker has the sizes of the printer chosen last.
    void waitForSizes(PrinterPane& p) {
        // The spy is made here, so call this directly after emitting activated(): a listsLoaded
        // delivered earlier would be missed and the wait would run into its limit.
        QSignalSpy loaded(&p, &PrinterPane::listsLoaded);
        EXPECT_TRUE(loaded.wait(20000));
    }

    // The tests expect the label queue to be the system default as well, and the A4 queue to offer
    // a format with the key "A4".
    QString label() const { return CupsQueues::labelQueue(); }
    QString a4() const { return CupsQueues::pdfQueue(); }
};

TEST_F(PrinterPaneTest, ListsThePrintersWithTheSystemDefault) {
    PrinterPane& p = openPrinters();
    const QStringList printers = settings_test::entries(named<Picker>(&p, "printerPicker"));
    // The entry shows which queue is the default at the moment, but its data holds no queue name.
    // Choosing it therefore does not tie the settings to that queue.
    EXPECT_EQ(printers.first(), QStringLiteral("Systemstandard (") + label() + u')');
    EXPECT_TRUE(printers.contains(label()));
    EXPECT_TRUE(printers.contains(a4()));
    EXPECT_EQ(named<Picker>(&p, "printerPicker")->currentData().toString(), QString());
    EXPECT_EQ(settings_test::entries(named<Picker>(&p, "packPrinterPicker")).first(),
              QStringLiteral("Jedes Mal im Druckdialog wählen"));
    EXPECT_EQ(settings_test::entries(named<Picker>(&p, "duplexPicker")),
              (QStringList{"Einseitig", "Doppelseitig (lange Kante)"}));
    EXPECT_EQ(named<Picker>(&p, "colorPicker")->currentData().toString(), QStringLiteral("true"));
    // The default printer's formats: the label printer's sizes after the printer's own one.
    const QStringList formats = settings_test::entries(named<Picker>(&p, "formatPicker"));
    // Stops the test here if there is no second entry, since formats[1] is read below.
    ASSERT_GT(formats.size(), 1);
    EXPECT_EQ(formats.first(), QStringLiteral("Standard des Druckers"));
    EXPECT_TRUE(formats[1].endsWith(QStringLiteral(" mm"))) << formats[1].toStdString();
    EXPECT_FALSE(named<QLabel>(&p, "printerSilentNote")->isVisible());
    EXPECT_FALSE(named<QLabel>(&p, "packPrinterSilentNote")->isVisible());
    shoot(view.get(), QStringLiteral("settings-printer"));
}

// A print service that does not answer leaves the lists with their fixed entries and says why
// under each; one that answers with no printer says nothing.
TEST_F(PrinterPaneTest, APrintServiceThatDoesNotAnswerIsNamedUnderTheLists) {
    // Both passes open the pane anew. The scheduler object has to exist before openPrinters(),
    // because the lists are read while the pane opens, and it lives until the end of its pass.
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silent" : "missing, so it answers with no printer");
        const schedulers::SilentOrMissing scheduler(silent);
        PrinterPane& p = openPrinters();
        // Without a known default the entry has no queue name in brackets, unlike "Systemstandard
        // (…)" when a default exists.
        EXPECT_EQ(settings_test::entries(named<Picker>(&p, "printerPicker")),
                  QStringList{"Systemstandard"});
        EXPECT_EQ(settings_test::entries(named<Picker>(&p, "packPrinterPicker")),
                  QStringList{"Jedes Mal im Druckdialog wählen"});
        for (const char* note : {"printerSilentNote", "packPrinterSilentNote"}) {
            // The note's text is the same in both passes; only its visibility tells a silent
            // service from one that has no printers.
            EXPECT_EQ(named<QLabel>(&p, QString::fromLatin1(note))->isVisible(), silent) << note;
            EXPECT_EQ(named<QLabel>(&p, QString::fromLatin1(note))->text(),
                      QStringLiteral("Der Druckdienst antwortet nicht."));
        }
        if (silent) shoot(view.get(), QStringLiteral("settings-printer-silent"));
    }
}

// A pane left while the print service keeps its printer question waiting takes the question
// with it: the tool is stopped and no wait is left behind (LeakSanitizer sees one).
TEST_F(PrinterPaneTest, ALeftPaneEndsItsPrinterQuestion) {
    const schedulers::Silent silent;
    // Only leaving the pane can end the wait.
    Printing::setToolTimeLimit(std::chrono::hours(1));
    // The later checks compare with this count instead of zero, so a tool that is already running
    // does not disturb them.
    const int before = Printing::runningTools();
    // openPrinters() cannot be used here: it waits for listsLoaded, which does not come while the
    // question stays unanswered.
    open();
    view->choose(SettingsPane::printer);
    // Has to hold before the pane is left. Without a running tool the last check would pass
    // without having shown anything.
    ASSERT_EQ(Printing::runningTools(), before + 1);
    view->choose(SettingsPane::flow);
    // The tool ends some time after the pane is left, so the count is polled. The comparison is
    // "at most", because a tool counted in before may have ended too.
    EXPECT_TRUE(wf::spinUntil([&] { return Printing::runningTools() <= before; }, 60000));
}

// Opening the pane must not drop or replace a stored choice just because the print service does
// not list that queue.
TEST_F(PrinterPaneTest, AStoredPrinterThatIsGoneStaysChosen) {
    settings->setText(SettingsKeys::printer, QStringLiteral("Abgebaut"));
    settings->setText(SettingsKeys::pageSize, QStringLiteral("w288h144"));
    settings->setText(SettingsKeys::packPrinter, QStringLiteral("Büro"));
    PrinterPane& p = openPrinters();
    EXPECT_EQ(settings_test::entries(named<Picker>(&p, "printerPicker")).last(),
              QStringLiteral("Abgebaut (nicht gefunden)"));
    // "(nicht gefunden)" belongs to the shown text only; the entry's data is still the plain queue
    // name.
    EXPECT_EQ(named<Picker>(&p, "printerPicker")->currentData().toString(),
              QStringLiteral("Abgebaut"));
    EXPECT_EQ(named<Picker>(&p, "packPrinterPicker")->currentText(),
              QStringLiteral("Büro (nicht gefunden)"));
    // No description for it: only the printer's own format and the stored raw key.
    EXPECT_EQ(settings_test::entries(named<Picker>(&p, "formatPicker")),
              (QStringList{"Standard des Druckers", "w288h144"}));
    EXPECT_EQ(named<Picker>(&p, "formatPicker")->currentData().toString(),
              QStringLiteral("w288h144"));
    // Filling the pickers has not written anything back over the stored name.
    EXPECT_EQ(settings->text(SettingsKeys::printer), QStringLiteral("Abgebaut"));
}

// The format is stored on its own and not per printer, so a change of printer reloads the offered
// sizes but leaves the stored key alone.
TEST_F(PrinterPaneTest, SwitchingPrintersKeepsTheStoredFormat) {
    PrinterPane& p = openPrinters();
    // A format of the A4 printer: chosen there, it stays when the label printer is chosen.
    named<Picker>(&p, "printerPicker")
        ->setCurrentIndex(named<Picker>(&p, "printerPicker")->findData(a4()));
    // As in QComboBox, setCurrentIndex() does not send activated(), which is kept for a choice
    // made by the user. The test emits it itself to stand for the click.
    emit named<Picker>(&p, "printerPicker")
        ->activated(named<Picker>(&p, "printerPicker")->currentIndex());
    waitForSizes(p);
    EXPECT_EQ(settings->text(SettingsKeys::printer), a4());
    const int a4Index = named<Picker>(&p, "formatPicker")->findData(QStringLiteral("A4"));
    // findData() gives -1 when no entry has the key. The test then stops and prints the formats
    // that were offered.
    ASSERT_GE(a4Index, 0)
        << settings_test::entries(named<Picker>(&p, "formatPicker")).join(" | ").toStdString();
    // The key "A4" is what gets stored, while the text adds the size. A key the printer does not
    // describe appears as it is, like "w288h144" in the test above.
    EXPECT_EQ(named<Picker>(&p, "formatPicker")->itemText(a4Index),
              QStringLiteral("A4 – 210 × 297 mm"));
    named<Picker>(&p, "formatPicker")->setCurrentIndex(a4Index);
    emit named<Picker>(&p, "formatPicker")->activated(a4Index);
    EXPECT_EQ(settings->text(SettingsKeys::pageSize), QStringLiteral("A4"));

    named<Picker>(&p, "printerPicker")
        ->setCurrentIndex(named<Picker>(&p, "printerPicker")->findData(label()));
    emit named<Picker>(&p, "printerPicker")
        ->activated(named<Picker>(&p, "printerPicker")->currentIndex());
    waitForSizes(p);
    EXPECT_EQ(settings->text(SettingsKeys::pageSize), QStringLiteral("A4"));
    // Compares the entry's data and not its text, because the text depends on what the chosen
    // printer says about the format.
    EXPECT_EQ(named<Picker>(&p, "formatPicker")->currentData().toString(), QStringLiteral("A4"));
    // Back on the A4 printer the format shows by its name again.
    named<Picker>(&p, "printerPicker")
        ->setCurrentIndex(named<Picker>(&p, "printerPicker")->findData(a4()));
    emit named<Picker>(&p, "printerPicker")
        ->activated(named<Picker>(&p, "printerPicker")->currentIndex());
    waitForSizes(p);
    EXPECT_EQ(named<Picker>(&p, "formatPicker")->currentText(),
              QStringLiteral("A4 – 210 × 297 mm"));
}

// The field's text is stored unchanged and is split only when the print command is built. " -o
// landscape " keeps its four spaces in the settings and gives the two arguments "-o" and
// "landscape".
TEST_F(PrinterPaneTest, ExtraOptionsAreStoredAsTypedAndSplitIntoTheirWords) {
    PrinterPane& p = openPrinters();
    named<QLineEdit>(&p, "extraField")->setFocus();
    QTest::keyClicks(named<QLineEdit>(&p, "extraField"), QStringLiteral(" -o  landscape "));
    // Read right after typing, with no Enter and no loss of focus in between: the keys alone are
    // enough to store the text.
    EXPECT_EQ(settings->text(SettingsKeys::lpExtra), QStringLiteral(" -o  landscape "));
    const QStringList arguments = Printing::labelPrintArguments(
        label(), PrintSettings::from(*settings), QStringLiteral("/tmp/x.pdf"));
    // The extra words come directly before the file, which is the last argument, so the last three
    // arguments show both the split and the order.
    EXPECT_EQ(arguments.mid(arguments.size() - 3), (QStringList{"-o", "landscape", "/tmp/x.pdf"}));
    QTest::keyClick(named<QLineEdit>(&p, "extraField"), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(named<QLineEdit>(&p, "extraField"), Qt::Key_Delete);
    EXPECT_EQ(settings->text(SettingsKeys::lpExtra), QString());
}

TEST_F(PrinterPaneTest, LabelTestPrintsTheFrameOnTheLabelPrinter) {
    PrinterPane& p = openPrinters();
    // Taken before the click, so that jobs from earlier tests do not count as this one.
    const int before = CupsQueues::settledJob(label());
    QTest::mouseClick(named<BrandButton>(&p, "labelTestButton"), Qt::LeftButton);
    // Ends at the first text of whatever kind, a failure message included; the wording is checked
    // afterwards.
    ASSERT_TRUE(test_support::spinUntil(
        [&] { return !named<QLabel>(&p, "labelTestResult")->text().isEmpty(); }));
    EXPECT_EQ(named<QLabel>(&p, "labelTestResult")->text(), QStringLiteral("Testdruck gesendet."));
    EXPECT_TRUE(named<QLabel>(&p, "labelTestResult")->isVisible());
    EXPECT_GT(CupsQueues::settledJob(label()), before);
    // Each test print has its own result label, so this one must not touch the other.
    EXPECT_FALSE(named<QLabel>(&p, "packTestResult")->isVisible());
    shoot(view.get(), QStringLiteral("settings-printer-tested"));
}

TEST_F(PrinterPaneTest, PackListTestRunsWithoutBlockingAndItsButtonWaits) {
    // With a stored printer the test print goes straight to the queue. Without one it asks through
    // the print dialog, as in the cancelled case below.
    settings->setText(SettingsKeys::packPrinter, a4());
    PrinterPane& p = openPrinters();
    const int before = CupsQueues::settledJob(a4());
    QSignalSpy ended(&p, &PrinterPane::packTestEnded);
    QTest::mouseClick(named<BrandButton>(&p, "packTestButton"), Qt::LeftButton);
    // Checked before the event loop runs again: the click itself has to disable the button, or a
    // second click could start another print.
    EXPECT_FALSE(named<BrandButton>(&p, "packTestButton")->isEnabled());
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_TRUE(named<BrandButton>(&p, "packTestButton")->isEnabled());
    EXPECT_EQ(named<QLabel>(&p, "packTestResult")->text(), QStringLiteral("Testdruck gesendet."));
    EXPECT_GT(CupsQueues::settledJob(a4()), before);
}

TEST_F(PrinterPaneTest, ACancelledPrintDialogReportsNothing) {
    PrinterPane& p = openPrinters();
    QSignalSpy ended(&p, &PrinterPane::packTestEnded);
    // Has to be set up before the click, since the dialog that the click opens would otherwise
    // wait for an answer. No pack list printer is stored here, which is why a dialog appears.
    answerNextDialog(false);
    QTest::mouseClick(named<BrandButton>(&p, "packTestButton"), Qt::LeftButton);
    // A cancelled print also ends with packTestEnded; the pane then enables its button again and
    // shows neither success nor failure.
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(named<QLabel>(&p, "packTestResult")->text(), QString());
    EXPECT_FALSE(named<QLabel>(&p, "packTestResult")->isVisible());
    EXPECT_TRUE(named<BrandButton>(&p, "packTestButton")->isEnabled());
}

// The page's print and the test print share one turn at the printer: both end.
TEST_F(PrinterPaneTest, PagePrintAndTestPrintAtOnceBothFinish) {
    settings->setText(SettingsKeys::packPrinter, a4());
    PrinterPane& p = openPrinters();
    QSignalSpy ended(&p, &PrinterPane::packTestEnded);
    bool pageDone = false;
    std::optional<QString> pageFailure;
    // The coroutine takes what it needs as parameters, which are copied into its frame, whereas
    // captures would stay in the lambda object. The pointers refer to locals of the test, which
    // are still there when it finishes.
    auto page = [](bool* done, std::optional<QString>* failure,
                   Settings* stored) -> QCoro::Task<void> {
        *failure = (co_await Printing::printPackListAsync({}, stored)).failure;
        *done = true;
    };
    // A QCoro task starts running when it is called, so the page's print is under way before the
    // click. The task is kept in a variable until the test ends.
    auto pagePrint = page(&pageDone, &pageFailure, &*settings);
    QTest::mouseClick(named<BrandButton>(&p, "packTestButton"), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(60000));
    // Either print may end first, so the page's print gets a wait of its own. pageFailure starts
    // out empty and means "no failure" only once pageDone is set.
    ASSERT_TRUE(wf::spinUntil([&] { return pageDone; }, 60000));
    EXPECT_EQ(pageFailure, std::nullopt);
    EXPECT_EQ(named<QLabel>(&p, "packTestResult")->text(), QStringLiteral("Testdruck gesendet."));
}

TEST_F(PrinterPaneTest, ALeftPaneLetsItsTestPrintFinish) {
    settings->setText(SettingsKeys::packPrinter, a4());
    PrinterPane& p = openPrinters();
    const int before = CupsQueues::settledJob(a4());
    QTest::mouseClick(named<BrandButton>(&p, "packTestButton"), Qt::LeftButton);
    // Leaves the pane while its print may still be running. From here on only the queue is
    // watched, and p is not used again.
    view->choose(SettingsPane::flow);
    settle();
    ASSERT_TRUE(wf::spinUntil([&] { return CupsQueues::settledJob(a4()) > before; }, 60000));
}
