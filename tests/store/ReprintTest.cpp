/*
 * Exercises printing a saved label again, showing it in the file manager and sending a test print,
 * and judges each by the status text, the file name of the newest job and the text of the PDF.
 * Reprint and print calls hand back a task that is already under way, and run() drives it to its
 * end; two tests use this to overlap prints or to drop the store midway. The "printer" and
 * "labelCode" settings are switched between calls, so the order of those lines decides what the
 * next print does.
 */
#include "FakeFileManager.h"
#include "LabelRoadFixture.h"

#include <QDesktopServices>

using namespace wf;
using Access = LabelRoadTestAccess;

namespace {

// Expected for a shipment with an empty labelFile. Reprint and reveal share this wording, unlike
// the missing-file message, where only reprint adds that nothing is bought again.
const QString fromBillbee =
    QStringLiteral("Diese Sendung stammt aus Billbee – das Label liegt nicht auf diesem Rechner.");

// The fixed number and recipient reappear in the expected texts: failures about a missing label
// start with "#1: ", a successful reprint with "Anna Berger: ". An empty code asks for an
// unstamped print.
Shipment stored(const QString& file, const QString& code) {
    Shipment s;
    s.orderId = 1;
    s.number = QStringLiteral("#1");
    s.recipient = QStringLiteral("Anna Berger");
    s.boughtAt = QDateTime::currentDateTimeUtc();
    s.labelFile = file;
    s.code = code;
    return s;
}

// The process id keeps test processes on the same session bus from claiming one name. The "p"
// before it is needed because an element of a D-Bus name must not begin with a digit:
// busName("fm") in process 4711 gives org.stapelmaus.test.fm.p4711.
QString busName(const char* what) {
    return QStringLiteral("org.stapelmaus.test.%1.p%2")
        .arg(QString::fromLatin1(what))
        .arg(QCoreApplication::applicationPid());
}

} // namespace

class ReprintTest : public LabelRoadTest {
protected:
    // Puts one readable label at labels/1-S1.pdf and selects the test queue. Tests that need
    // another label or no printer change this state afterwards.
    Store& prepared() {
        Store& s = makeSignedIn();
        settings->setText(QStringLiteral("printer"), queueName);
        writeFile("labels/1-S1.pdf", road::labelPdf());
        return s;
    }
};

TEST_F(ReprintTest, AStoredLabelPrintsAgainStampedWithItsCode) {
    Store& s = prepared();
    // A marker that differs from the reprinted code SO-3, so the later check shows that a
    // successful reprint neither replaces nor clears the last code.
    Access::lastCode(s) = "DI-2";
    const QSet<qint64> printedBefore = s.printed();
    const auto selectionBefore = s.selection();

    run(s.reprint(stored("1-S1.pdf", "SO-3")));
    EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
    EXPECT_FALSE(s.statusIsError());
    EXPECT_EQ(s.lastCode(), "DI-2");
    EXPECT_EQ(jobName(lastJob()), "_druck.pdf");
    EXPECT_TRUE(road::pdfText(labelPath("_druck.pdf")).contains("SO-3"));
    // Nothing bought, recorded or moved.
    EXPECT_TRUE(fake.requests().isEmpty());
    EXPECT_TRUE(s.journal().isEmpty());
    EXPECT_TRUE(s.history().isEmpty());
    EXPECT_EQ(s.printed(), printedBefore);
    EXPECT_EQ(s.selection(), selectionBefore);

    // Without the code setting, or without a code, the label itself is printed.
    QFile::remove(labelPath("_druck.pdf"));
    // The shipment still has its code here, so only the setting can account for the plain label
    // being sent.
    settings->setFlag(QStringLiteral("labelCode"), false);
    run(s.reprint(stored("1-S1.pdf", "SO-3")));
    EXPECT_EQ(jobName(lastJob()), "1-S1.pdf");
    settings->setFlag(QStringLiteral("labelCode"), true);
    run(s.reprint(stored("1-S1.pdf", "")));
    EXPECT_EQ(jobName(lastJob()), "1-S1.pdf");
    // The stamped copy was deleted before these two prints, so its absence shows that neither of
    // them made a new one.
    EXPECT_FALSE(QFile::exists(labelPath("_druck.pdf")));
}

TEST_F(ReprintTest, MissingLabelsAndFailuresGoToTheStatusLine) {
    Store& s = prepared();
    // Baseline for the whole test: no failure below may queue a job, so the newest job number must
    // still be this one at the end.
    const int jobs = lastJob();
    const struct {
        Shipment shipment;
        QString reprint;
        QString reveal;
    } cases[] = {
        {stored("1-WEG.pdf", "SO-3"),
         "#1: Das gespeicherte Label fehlt (1-WEG.pdf). Es wird nichts neu gekauft.",
         "#1: Das gespeicherte Label fehlt (1-WEG.pdf)."},
        {stored("", ""), fromBillbee, fromBillbee},
        // A name that would leave the labels folder counts as missing.
        {stored("../Stapelmaus.conf", ""),
         "#1: Das gespeicherte Label fehlt (../Stapelmaus.conf). Es wird nichts neu gekauft.",
         "#1: Das gespeicherte Label fehlt (../Stapelmaus.conf)."},
    };
    FakeFileManager manager(busName("fm"));
    FileViewer viewer(QDBusConnection::sessionBus(), busName("fm"));
    s.setFileViewer(&viewer);
    for (const auto& c : cases) {
        // Set anew in each round because a failed reprint empties the last code; without it, the
        // second and third rounds would pass on the leftover empty value.
        Access::lastCode(s) = "MO-1";
        run(s.reprint(c.shipment));
        EXPECT_EQ(s.status(), c.reprint);
        EXPECT_TRUE(s.statusIsError());
        EXPECT_EQ(s.lastCode(), "");
        s.revealLabel(c.shipment);
        EXPECT_EQ(s.status(), c.reveal);
        EXPECT_TRUE(s.statusIsError());
    }
    // A call over the bus would arrive late, through the event loop. Checking at once would find
    // the list empty even if a reveal had been sent.
    spinFor(200);
    EXPECT_TRUE(manager.shown.isEmpty());
    EXPECT_EQ(lastJob(), jobs);

    // A label that cannot be stamped, and a printer that is not there.
    writeFile("labels/2-X.pdf", "kein PDF");
    // The code matters: with an empty one the file would be sent as it is and the PDF would not
    // have to be read for stamping.
    Shipment broken = stored("2-X.pdf", "SO-3");
    run(s.reprint(broken));
    EXPECT_EQ(s.status(), "Label-PDF ist nicht lesbar: keine PDF-Datei.");
    EXPECT_TRUE(s.statusIsError());
    {
        // Confined to this block so that it is gone before the next case, which expects an unknown
        // queue name to fail in printing, not as a missing printer.
        road::NoScheduler noScheduler;
        settings->setText(QStringLiteral("printer"), "");
        run(s.reprint(stored("1-S1.pdf", "")));
        EXPECT_EQ(s.status(), road::noPrinter);
    }
    settings->setText(QStringLiteral("printer"), "gibt-es-nicht");
    run(s.reprint(stored("1-S1.pdf", "")));
    EXPECT_TRUE(s.status().startsWith("Druck fehlgeschlagen: ")) << qPrintable(s.status());
    EXPECT_EQ(lastJob(), jobs);
}

TEST_F(ReprintTest, RevealShowsTheFileInTheFileManagerOrItsFolder) {
    Store& s = prepared();
    s.setStatus("vorher", false);
    FakeFileManager manager(busName("reveal"));
    // Without the name on the bus the viewer would take the folder fallback, and the wait below
    // would run out with a misleading failure.
    ASSERT_TRUE(manager.registered);
    FileViewer viewer(QDBusConnection::sessionBus(), busName("reveal"));
    s.setFileViewer(&viewer);
    s.revealLabel(stored("1-S1.pdf", ""));
    ASSERT_TRUE(spinUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown.first(),
              QStringList{QUrl::fromLocalFile(labelPath("1-S1.pdf")).toString()});
    // A successful reveal leaves the status line alone; "vorher" would be overwritten by any
    // message.
    EXPECT_EQ(s.status(), "vorher");

    // Nobody answers on the bus: the label's folder is opened instead.
    OpenedUrls opened;
    FileViewer nobody(QDBusConnection::sessionBus(), busName("nobody"));
    s.setFileViewer(&nobody);
    s.revealLabel(stored("1-S1.pdf", ""));
    ASSERT_TRUE(spinUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls.first(),
              QUrl::fromLocalFile(QFileInfo(labelPath("1-S1.pdf")).absolutePath()));
    EXPECT_EQ(s.status(), "vorher");
}

TEST_F(ReprintTest, TheTestLabelCarriesTodaysFirstCode) {
    Store& s = prepared();
    s.setStatus("vorher", false);
    // The outcome of a test print is the task's result, not the status line, which is why "vorher"
    // is still expected at the end.
    EXPECT_EQ(run(s.testPrint(std::nullopt)), "Testdruck gesendet.");
    EXPECT_EQ(jobName(lastJob()), "_testdruck-code.pdf");
    EXPECT_TRUE(road::pdfText(labelPath("_testdruck-code.pdf"))
                    .contains(JournalEntry::makeCode(1, QDateTime::currentDateTime())));
    // The default size: 101 × 54 mm, landscape.
    EXPECT_TRUE(road::pdfText(labelPath("_testdruck.pdf")).contains("Rahmen rundum sichtbar?"));

    settings->setFlag(QStringLiteral("labelCode"), false);
    EXPECT_EQ(run(s.testPrint(PaperSize{"w288h432", "4x6", 288, 432})), "Testdruck gesendet.");
    EXPECT_EQ(jobName(lastJob()), "_testdruck.pdf");

    road::NoScheduler noScheduler;
    settings->setText(QStringLiteral("printer"), "");
    EXPECT_EQ(run(s.testPrint(std::nullopt)), road::noPrinter);
    EXPECT_EQ(s.status(), "vorher");
    EXPECT_FALSE(s.statusIsError());
}

// A reprint asked for while a label print holds the print copy waits for its turn, so each
// job carries its own pack code.
TEST_F(ReprintTest, AReprintDuringALabelPrintWaitsForItsTurn) {
    WireOrder order = wireOrder(2);
    order.productIds = {102};
    Store& s = prepare({order});
    writeFile("labels/1-S1.pdf", road::labelPdf());
    s.setSelection(2);
    buy("S-2");
    const int before = lastJob();

    auto labelPrint = s.printCurrent();
    // Ensures that the label print is in progress before the reprint is requested; otherwise the
    // two might not overlap and the test would show nothing.
    ASSERT_TRUE(spinUntil([&] { return s.status() == "Drucke …"; }));
    auto reprint = s.reprint(stored("1-S1.pdf", "SO-3"));
    // The label print's copy stays while its lp reads it.
    EXPECT_FALSE(road::pdfText(labelPath("_druck.pdf")).contains("SO-3"));
    run(std::move(labelPrint));
    run(std::move(reprint));

    EXPECT_EQ(s.status(), "Anna Berger: Nachdruck (kein neues Porto)");
    ASSERT_EQ(s.journal().size(), 1);
    QList<int> jobs = CupsQueues::settledJobs(queueName);
    // Keeps only the jobs of this test: with before = 7, a list of 6, 7, 8, 9 becomes 8, 9. The
    // lower one must be the label print, as it was started first.
    jobs.removeIf([before](int job) { return job <= before; });
    ASSERT_EQ(jobs.size(), 2);
    const QString labelJob = road::pdfText(CupsQueues::jobDocument(jobs[0]));
    const QString reprintJob = road::pdfText(CupsQueues::jobDocument(jobs[1]));
    EXPECT_TRUE(labelJob.contains(s.journal().first().code)) << qPrintable(labelJob);
    EXPECT_FALSE(labelJob.contains("SO-3"));
    EXPECT_TRUE(reprintJob.contains("SO-3")) << qPrintable(reprintJob);
}

// A scheduler that does not answer fails a reprint and a test print with the German reason,
// and the window keeps running meanwhile.
TEST_F(ReprintTest, ASilentSchedulerFailsTheReprintWithoutBlocking) {
    Store& s = prepared();
    schedulers::Silent silent;
    // Counts turns of the event loop. At one tick per 20 ms, more than 10 ticks need over 200 ms
    // of running loop during the two prints; a blocked main thread would deliver hardly any.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);

    run(s.reprint(stored("1-S1.pdf", "SO-3")));
    EXPECT_EQ(s.status(), Printing::serviceSilent);
    EXPECT_TRUE(s.statusIsError());
    EXPECT_EQ(run(s.testPrint(std::nullopt)), Printing::serviceSilent);
    EXPECT_GT(ticks, 10);
}

// A store closed while its reprint waits for lp: the print ends without touching it (the
// sanitizers see any use of the freed store).
TEST_F(ReprintTest, AStoreClosedDuringAReprintIsNotTouched) {
    Store& s = prepared();
    const int before = lastJob();
    auto reprint = s.reprint(stored("1-S1.pdf", "SO-3"));
    // From here on the reference s dangles and must not be used; only the task is still run to its
    // end.
    store.reset();
    run(std::move(reprint));
    // Closing the store does not cancel the print: the job still reaches the queue.
    EXPECT_GT(lastJob(), before);
}
