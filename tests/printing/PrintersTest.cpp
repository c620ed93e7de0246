#include "CupsQueues.h"
#include "PdfProbe.h"
#include "Schedulers.h"
#include "client/AppError.h"
#include "printing/Printing.h"
#include "settings/Settings.h"
#include "support/AwaitTask.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

class PrintersOnCups : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a missing scheduler is reported
    // once with the hint and not as a string of odd print errors.
    void SetUp() override {
        if (CupsQueues::labelQueue().isEmpty())
            FAIL() << qPrintable(CupsQueues::missingSchedulerHint());
    }
};

// The file goes when the caller's folder does, so dir has to outlive the print job's use of it.
QString printedPdf(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("label.pdf"));
    Printing::testPDF(std::nullopt, path);
    return path;
}

// The AppError message printAsync fails with, waited for while the event loop runs.
QString asyncPrintError(const PrintSettings& settings) {
    // Stays in place when the print succeeds, so the comparison fails with a readable text.
    QString message = QStringLiteral("<nothing thrown>");
    // Message and settings are parameters, not captures: parameters are kept in the coroutine's
    // frame across suspension, while captures would live in the lambda object. The pointer stays
    // valid because waitFor returns only after the coroutine has ended.
    const auto printing = [](QString* message, PrintSettings s) -> QCoro::Task<void> {
        try {
            co_await Printing::printAsync(QStringLiteral("/tmp/x.pdf"), s);
        } catch (const AppError& error) {
            *message = error.message;
        }
    };
    QCoro::waitFor(printing(&message, settings));
    return message;
}

} // namespace

// A scheduler that does not answer fails the print with the German reason, and the event
// loop keeps running while the print waits for it.
TEST(LabelPrint, silentSchedulerFailsThePrintWithoutBlocking) {
    schedulers::Silent silent;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    const PrintSettings settings{QStringLiteral("q"), QString(), false, QString()};
    // The second round names no printer, so the silence must also be reported when the default
    // queue is still to be found.
    for (const PrintSettings& s : {settings, PrintSettings{}})
        EXPECT_EQ(asyncPrintError(s), Printing::serviceSilent) << qPrintable(s.printer);
    EXPECT_GT(ticks, 5);
}

TEST(ToolRunner, startFailureGivesMinusOneAndTheReasonInGerman) {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("lpstat"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    // Without an execute bit the file is found but cannot be started, even by root. That must give
    // another message than a missing program.
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const struct {
        QString program;
        QString err;
    } table[] = {
        {QStringLiteral("/nonexistent/lp"),
         QStringLiteral("Das Druckprogramm „lp“ ist nicht installiert.")},
        {QStringLiteral("stapelmaus-kein-solches-werkzeug"),
         QStringLiteral("Das Druckprogramm „stapelmaus-kein-solches-werkzeug“ ist nicht "
                        "installiert.")},
        {plain, QStringLiteral("Das Druckprogramm „lpstat“ ließ sich nicht starten.")},
    };
    // Each row goes through the blocking and the awaited runner, which must agree. The messages
    // name only the last part of the path: "/nonexistent/lp" is reported as "lp".
    for (const auto& row : table) {
        const auto result = Printing::run(row.program, {});
        EXPECT_EQ(result.status, -1) << row.program.toStdString();
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_EQ(result.err, row.err);
        const auto waited = QCoro::waitFor(Printing::runAsync(row.program, {}));
        EXPECT_EQ(waited.status, -1);
        EXPECT_EQ(waited.err, row.err);
    }
}

TEST(ToolRunner, passesArgumentsUntouchedAndRepairsBadUtf8) {
    // printf itself receives \377 and writes the byte 0xFF, which is never valid in UTF-8 and so
    // comes back as U+FFFD. $HOME and '*' would be changed if a shell stood in between, and "x y"
    // would fall into two arguments.
    const auto result =
        Printing::run(QStringLiteral("/usr/bin/printf"),
                      {QStringLiteral("%s|a\\377b $HOME '*'\\n"), QStringLiteral("x y")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, QStringLiteral("x y|a\uFFFDb $HOME '*'\n"));
}

TEST(ToolRunner, aToolKilledBySignalFailsAndStdinIsEmpty) {
    // The shell kills itself, so there is no exit code; the status is the same -1 as for a failed
    // start.
    EXPECT_EQ(Printing::run(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), QStringLiteral("kill -9 $$")})
                  .status,
              -1);
    // Without arguments cat copies its standard input until the end, so it finishes at once only
    // if that input is empty and closed.
    const auto cat = Printing::run(QStringLiteral("/bin/cat"), {});
    EXPECT_EQ(cat.status, 0);
    EXPECT_TRUE(cat.out.isEmpty());
}

TEST_F(PrintersOnCups, listsQueuesAndTheDefault) {
    const Printing::PrinterList list = QCoro::waitFor(Printing::printerListAsync());
    EXPECT_EQ(list.systemDefault, CupsQueues::labelQueue());
    const QStringList& queues = list.queues;
    EXPECT_TRUE(queues.contains(CupsQueues::labelQueue())) << qPrintable(queues.join(u','));
    EXPECT_TRUE(queues.contains(CupsQueues::pdfQueue()));
    for (const QString& queue : queues)
        EXPECT_FALSE(queue.trimmed().isEmpty());
}

TEST_F(PrintersOnCups, withoutSchedulerThereIsNoPrinterAndPrintRefuses) {
    // Made after SetUp has found the real queue, so only the calls below see no scheduler.
    schedulers::Missing none;
    const Printing::PrinterList list = QCoro::waitFor(Printing::printerListAsync());
    EXPECT_TRUE(list.systemDefault.isEmpty());
    EXPECT_TRUE(list.queues.isEmpty());
    // With neither a named nor a default queue the print is refused with advice for the user,
    // without the "Druck fehlgeschlagen" prefix that a failure of lp carries.
    EXPECT_EQ(asyncPrintError(PrintSettings{}),
              QStringLiteral(
                  "Kein Drucker eingerichtet. Bitte unter Einstellungen → Drucker auswählen."));
}

TEST_F(PrintersOnCups, paperSizesOfTheZebraQueueComeFromTheScheduler) {
    // The private scheduler's PPDs are not under /etc/cups/ppd: this goes the fallback road.
    const QList<PaperSize> sizes = Printing::paperSizes(CupsQueues::labelQueue());
    ASSERT_FALSE(sizes.isEmpty());
    const auto a4 =
        std::find_if(sizes.begin(), sizes.end(), [](const PaperSize& s) { return s.id == "A4"; });
    // Fatal, because the next line dereferences the iterator.
    ASSERT_NE(a4, sizes.end());
    EXPECT_EQ(a4->label(), QStringLiteral("A4 – 210 × 297 mm"));
    EXPECT_TRUE(Printing::paperSizes(QStringLiteral("no-such-queue")).isEmpty());
}

// The paper sizes of a queue whose scheduler does not answer: none, once the time limit has
// passed, instead of a reading that never ends. Read on a thread of its own, as the printer
// pane does, so libcups sees the silent scheduler.
TEST(PaperSizes, aSilentSchedulerGivesNoSizesWithinTheTimeLimit) {
    schedulers::Silent silent;
    // Shared with the reading, which a failing run leaves behind.
    struct Reading {
        std::atomic<bool> ended = false;
        // Starts with one entry, so that an empty list at the end can only come from the call.
        QList<PaperSize> sizes{PaperSize{}};
    };
    const auto reading = std::make_shared<Reading>();
    // Detached, since joining a reading that never ends would hang the test run. The shared
    // pointer is captured by value and keeps the data alive for the thread after the test has
    // returned.
    std::thread([reading] {
        reading->sizes = Printing::paperSizes(QStringLiteral("q"));
        // Set after the sizes are stored: whoever sees true may read them without a race.
        reading->ended = true;
    }).detach();
    // Fatal, because going on would read the sizes while the thread may still be writing them.
    ASSERT_TRUE(test_support::spinUntil([&] { return reading->ended.load(); }, 10'000));
    EXPECT_TRUE(reading->sizes.isEmpty());
}

TEST(PaperSizes, queueNamesNeverFormAPath) {
    // Names that would climb out of a folder, lead into a subfolder, name a hidden file or name
    // the folder itself; each must give no sizes.
    for (const char* name : {"../../../etc/passwd", "a/b", ".hidden", ""})
        EXPECT_TRUE(Printing::paperSizes(QString::fromUtf8(name)).isEmpty()) << name;
}

TEST(PaperSizes, readsPaperDimensionLinesInFileOrder) {
    const QByteArray ppd = "*PPD-Adobe: \"4.3\"\n"
                           "*PaperDimension A4/A4 Blatt: \"595.28 841.89\"\n"
                           "*PaperDimension w288h432: \"288 432\"\n"
                           "*PaperDimension Empty/: \"10 20\"\n"
                           "  *PaperDimension Indented/Nope: \"1 2\"\n"
                           "*PaperDimension Bad/Two points: \"1.2.3 4\"\n"
                           "*PaperDimension Lone/Point: \". 4\"\n"
                           "*PaperDimension A4/A4 Blatt: \"595.28 841.89\"\n";
    const QList<PaperSize> sizes = Printing::paperSizesInPpd(ppd);
    // Of seven dimension lines four count. The indented one, the one with "1.2.3" and the one with
    // a lone point are dropped, while the repeated A4 line is kept.
    ASSERT_EQ(sizes.size(), 4);
    EXPECT_EQ(sizes[0], (PaperSize{"A4", "A4 Blatt", 595.28, 841.89}));
    // Without a text after the slash, or without the slash itself, the id serves as the name.
    EXPECT_EQ(sizes[1], (PaperSize{"w288h432", "w288h432", 288, 432}));
    EXPECT_EQ(sizes[2].name, QStringLiteral("Empty"));
    EXPECT_EQ(sizes[3], sizes[0]);
    EXPECT_EQ(sizes[0].label(), QStringLiteral("A4 Blatt – 210 × 297 mm"));
    // Points become millimetres by 25.4 / 72 and are rounded: 286.3 gives 101.0003 and 153.07
    // gives 53.9997, which cutting off would turn into 53.
    EXPECT_EQ((PaperSize{"x", "Etikett", 286.3, 153.07}).label(),
              QStringLiteral("Etikett – 101 × 54 mm"));
}

TEST(PaperSizes, latin1PpdIsReadThroughTheFallback) {
    // The bytes are ö, ß and ü in Latin-1 and not valid UTF-8. The literal is split after \xdf
    // because the following "e" is a hex digit and would be taken into the escape.
    const QByteArray ppd = "*PaperDimension Gr/Gr\xf6\xdf"
                           "e f\xfcr Etiketten: \"100 200\"\n";
    const QList<PaperSize> sizes = Printing::paperSizesInPpd(ppd);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes[0].name, QStringLiteral("Größe für Etiketten"));
}

TEST(LabelPrintArguments, followTheSettingsInTheirOrder) {
    struct Case {
        PrintSettings settings;
        QStringList expected;
    };
    const QString pdf = QStringLiteral("/tmp/l.pdf");
    const QList<Case> cases{
        {{QStringLiteral("q"), QString(), false, QString()}, {"-d", "q", pdf}},
        {{QStringLiteral("q"), QStringLiteral("w288h432"), true, QString()},
         {"-d", "q", "-o", "PageSize=w288h432", "-o", "fit-to-page", pdf}},
        {{QStringLiteral("q"), QString(), false, QStringLiteral("  -o  Darkness=20 \t-n 2 ")},
         {"-d", "q", "-o", "Darkness=20", "\t-n", "2", pdf}},
    };
    // The options stand between the queue and the file, with the extra ones last. The extra text
    // is split at blanks only and empty pieces are dropped, so the tab in the third case stays in
    // front of "-n".
    for (const Case& c : cases)
        EXPECT_EQ(Printing::labelPrintArguments(QStringLiteral("q"), c.settings, pdf), c.expected);
}

TEST(PrintSettingsTest, readsTheUserSettingsEachTime) {
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("Stapelmaus.conf")));
    // An empty file gives empty texts but fitToPage on, so the later false shows that the stored
    // value wins over the default.
    EXPECT_EQ(PrintSettings::from(settings),
              (PrintSettings{QString(), QString(), true, QString()}));
    settings.setText(QStringLiteral("printer"), QStringLiteral("Zebra"));
    settings.setText(QStringLiteral("pageSize"), QStringLiteral("w288h432"));
    settings.setFlag(QStringLiteral("fitToPage"), false);
    settings.setText(QStringLiteral("lpExtra"), QStringLiteral("-o x=1"));
    EXPECT_EQ(PrintSettings::from(settings),
              (PrintSettings{QStringLiteral("Zebra"), QStringLiteral("w288h432"), false,
                             QStringLiteral("-o x=1")}));
}

TEST_F(PrintersOnCups, printsOnTheNamedQueueWithItsOptions) {
    QTemporaryDir dir;
    const QString pdf = printedPdf(dir);
    QCoro::waitFor(
        Printing::printAsync(pdf, PrintSettings{CupsQueues::pdfQueue(), QStringLiteral("A5"), true,
                                                QStringLiteral(" -o  job-priority=60 ")}));
    const int job = CupsQueues::settledJob(CupsQueues::pdfQueue());
    ASSERT_GT(job, 0);
    // Read back from the job, so the options are known to have arrived: the priority comes from
    // the extra text, the other two from their own settings.
    const auto attributes = CupsQueues::jobAttributes(job);
    EXPECT_EQ(attributes.value("job-state"), QStringLiteral("completed"));
    EXPECT_EQ(attributes.value("job-priority"), QStringLiteral("60"));
    EXPECT_EQ(attributes.value("fit-to-page"), QStringLiteral("true"));
    EXPECT_EQ(attributes.value("PageSize"), QStringLiteral("A5"));
    // The queue hands the PDF on: the test label's text arrives.
    EXPECT_TRUE(PdfProbe::text(CupsQueues::pdfOutput())
                    .contains(QStringLiteral("Rahmen rundum sichtbar?")));
}

TEST_F(PrintersOnCups, emptyPrinterUsesTheDefaultQueue) {
    QTemporaryDir dir;
    const QString pdf = printedPdf(dir);
    // Output left by an earlier job would satisfy the check for "^XA" below.
    QFile::remove(CupsQueues::labelOutput());
    QCoro::waitFor(
        Printing::printAsync(pdf, PrintSettings{QString(), QString(), false, QString()}));
    const int job = CupsQueues::settledJob(CupsQueues::labelQueue());
    ASSERT_GT(job, 0);
    EXPECT_EQ(CupsQueues::jobAttributes(job).value("job-state"), QStringLiteral("completed"));
    QFile out(CupsQueues::labelOutput());
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The Zebra driver turns the label into ZPL.
    EXPECT_TRUE(out.readAll().contains("^XA"));
}

TEST_F(PrintersOnCups, lpFailureCarriesItsTrimmedMessage) {
    const QString message = asyncPrintError(
        PrintSettings{QStringLiteral("no-such-queue"), QString(), false, QString()});
    // lp begins its own message with its path. That is kept, while the line end behind the message
    // must be gone.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Druck fehlgeschlagen: /usr/bin/lp: ")))
        << qPrintable(message);
    EXPECT_EQ(message, message.trimmed());
}

// lp's own message is German too, whatever language the seller's session names, on the
// worker-thread road and on the main-thread one.
TEST_F(PrintersOnCups, lpSpeaksGermanOnAnEnglishSystem) {
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", "en_US.UTF-8");
    const PrintSettings settings{QStringLiteral("no-such-queue"), QString(), false, QString()};
    // Uses the same arguments as the print would, so both roads put the same question to lp.
    const QString blocking =
        Printing::run(
            QStringLiteral("/usr/bin/lp"),
            Printing::labelPrintArguments(settings.printer, settings, QStringLiteral("/tmp/x.pdf")))
            .err;
    const QString waiting = asyncPrintError(settings);
    const QString defaultQueue = QCoro::waitFor(Printing::printerListAsync()).systemDefault;
    // A null value means that the variable was not set; it is then removed again, not left behind
    // as an empty one. This comes before the checks, so later tests find the old environment.
    before.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", before);
    for (const QString& message : {blocking, waiting})
        EXPECT_TRUE(message.contains(QStringLiteral("Der Drucker oder die Klasse existiert nicht")))
            << qPrintable(message);
    // lpstat answers in German as well, and its default queue is still read.
    EXPECT_EQ(defaultQueue, CupsQueues::labelQueue());
}

TEST(LabelPrint, lpWithoutSchedulerFailsWithItsReason) {
    schedulers::Missing none;
    // With a queue named, the print gets past the choice of a printer and fails in lp.
    const QString message =
        asyncPrintError(PrintSettings{QStringLiteral("q"), QString(), false, QString()});
    EXPECT_TRUE(message.startsWith(QStringLiteral("Druck fehlgeschlagen: ")))
        << qPrintable(message);
    // Longer than the bare prefix: some reason must follow, whatever its wording.
    EXPECT_GT(message.size(), QStringLiteral("Druck fehlgeschlagen: ").size());
}

TEST(LpstatOutput, defaultQueueIsTheTextBehindTheLastColon) {
    EXPECT_EQ(Printing::defaultQueueIn(QStringLiteral("system default destination: Zebra\n")),
              QStringLiteral("Zebra"));
    // Only the text after the last colon counts, so the words before it may be in any language.
    // Outer blanks go, the one inside the name stays.
    EXPECT_EQ(Printing::defaultQueueIn(QStringLiteral("a: b: Etiketten 2 \n")),
              QStringLiteral("Etiketten 2"));
    EXPECT_EQ(Printing::defaultQueueIn(QStringLiteral("no system default destination\n")),
              std::nullopt);
    // A colon with nothing but blanks behind it counts as no default, just like a line without a
    // colon.
    EXPECT_EQ(Printing::defaultQueueIn(QStringLiteral("destination: \n")), std::nullopt);
}

TEST(LpstatOutput, queueNamesOneALineWithBlanksKept) {
    const QStringList expected{QStringLiteral("Zebra"), QStringLiteral(" Laser A4 "),
                               QStringLiteral("PDF")};
    EXPECT_EQ(Printing::queueNamesIn(QStringLiteral("Zebra\n Laser A4 \nPDF\n")), expected);
    // The same three names must come out whether lines end in \n, \r, \r\n, U+2028 or U+0085.
    // Empty lines give no name, but the blanks around "Laser A4" belong to it.
    EXPECT_EQ(Printing::queueNamesIn(QStringLiteral("Zebra\r Laser A4 \r\nPDF\r")), expected);
    EXPECT_EQ(Printing::queueNamesIn(QStringLiteral("Zebra\u2028 Laser A4 \u0085\n\nPDF")),
              expected);
    EXPECT_TRUE(Printing::queueNamesIn(QString()).isEmpty());
}
