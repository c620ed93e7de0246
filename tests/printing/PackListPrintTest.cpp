#include "CupsQueues.h"
#include "ImageServer.h"
#include "PdfProbe.h"
#include "printing/PackList.h"
#include "settings/Settings.h"
#include "support/ChildTests.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

JournalEntry entryWithImages(const QList<std::optional<QString>>& images) {
    JournalEntry entry;
    entry.code = QStringLiteral("DI-1");
    entry.recipient = QStringLiteral("Erika Muster");
    entry.place = QStringLiteral("12345 Musterstadt");
    entry.product = QStringLiteral("Großbrief");
    for (const auto& image : images) {
        JournalItem item;
        item.qty = QStringLiteral("1");
        item.title = QStringLiteral("Artikel");
        item.image = image;
        entry.items.append(item);
    }
    return entry;
}

Printing::ImageMap prefetch(const QList<JournalEntry>& entries) {
    return QCoro::waitFor(Printing::prefetchPackListImages(entries));
}

// The settings the pack-list prints of these tests read, on a file of their own.
Settings& packSettings() {
    static QTemporaryDir dir;
    static Settings settings(dir.filePath(QStringLiteral("Stapelmaus.conf")));
    return settings;
}

void clearPackSettings() {
    for (const char* key : {"packPrinter", "packDuplex", "packColor"})
        packSettings().remove(QString::fromUtf8(key));
}

using test_support::answerNextDialog;

} // namespace

TEST(PackListImages, nothingToFetchWithoutWebAddresses) {
    ImageServer server;
    const auto images =
        prefetch({JournalEntry(),
                  entryWithImages({std::nullopt, QStringLiteral("/tmp/bild.png"),
                                   QStringLiteral("Bild"), server.url("/png/a").toUpper()})});
    EXPECT_TRUE(images.isEmpty());
    EXPECT_EQ(server.requests("/png/a"), 0);
    EXPECT_EQ(server.requests("/PNG/A"), 0);
}

TEST(PackListImages, eachAddressOnceAtMostSixAtATimeFailuresLeftOut) {
    ImageServer server;
    QList<std::optional<QString>> images;
    for (int i = 0; i < 20; ++i)
        images.append(server.url("/png/shared"));
    for (int i = 1; i <= 7; ++i)
        images.append(server.url(QStringLiteral("/png/%1").arg(i)));
    images << server.url("/missing") << server.url("/text")
           << QStringLiteral("https://user:secret@127.0.0.1:1/png/x");
    const auto map = prefetch({entryWithImages(images)});

    EXPECT_EQ(server.requests("/png/shared"), 1);
    EXPECT_TRUE(map.contains(server.url("/png/shared")));
    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(map.contains(server.url(QStringLiteral("/png/%1").arg(i)))) << i;
    EXPECT_EQ(map.size(), 8);
    EXPECT_EQ(server.requests("/missing"), 1);
    EXPECT_EQ(server.requests("/text"), 1);
    EXPECT_EQ(server.mostAtOnce(), 6);
    EXPECT_EQ(map.value(server.url("/png/3")).size(), QSize(8, 8));
}

TEST(PackListImages, stalledAndOversizedDownloadsGiveUp) {
    ImageServer server;
    const auto map = prefetch(
        {entryWithImages({server.url("/stall"), server.url("/huge"), server.url("/png/ok")})});
    EXPECT_EQ(map.size(), 1);
    EXPECT_TRUE(map.contains(server.url("/png/ok")));
    // The endless answer was given up near the cap, not read on while the others waited: what
    // the connection took beyond the cap is no more than the sockets' buffers hold.
    EXPECT_LT(server.hugeBytesSent(), 2 * Printing::maxPackListImageBytes);
}

TEST(PackListSettings, readFromTheUserSettingsWithTheirOwnDefaults) {
    clearPackSettings();
    Settings& settings = packSettings();
    EXPECT_EQ(Printing::PackListPrintSettings::from(settings),
              (Printing::PackListPrintSettings{QString(), false, true}));
    settings.setText(QStringLiteral("packPrinter"), QStringLiteral("A4-Laser"));
    settings.setFlag(QStringLiteral("packDuplex"), true);
    settings.setText(QStringLiteral("packColor"), QStringLiteral("bunt"));
    EXPECT_EQ(Printing::PackListPrintSettings::from(settings),
              (Printing::PackListPrintSettings{QStringLiteral("A4-Laser"), true, true}));
    settings.setFlag(QStringLiteral("packColor"), false);
    EXPECT_FALSE(Printing::PackListPrintSettings::from(settings).color);
    clearPackSettings();
}

TEST(PackListPrint, lpArgumentsAreExactlyNine) {
    EXPECT_EQ(Printing::packListPrintArguments({QStringLiteral("Laser"), true, false},
                                               QStringLiteral("/p/Packliste.pdf")),
              (QStringList{"-d", "Laser", "-o", "media=A4", "-o", "sides=two-sided-long-edge", "-o",
                           "print-color-mode=monochrome", "/p/Packliste.pdf"}));
    EXPECT_EQ(Printing::packListPrintArguments({QStringLiteral("Laser"), false, true},
                                               QStringLiteral("/x.pdf")),
              (QStringList{"-d", "Laser", "-o", "media=A4", "-o", "sides=one-sided", "-o",
                           "print-color-mode=color", "/x.pdf"}));
}

TEST(PackListPrint, printFileLivesInAPrivateFolder) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_EQ(Printing::printFolder(), runtime.filePath(QStringLiteral("stapelmaus")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Printing::printFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A folder someone else could read, or a link, is not used: the print file goes to a
    // private folder in the temporary folder instead (one of the test's own, so that the test
    // leaves nothing behind in /tmp).
    ::chmod(QFile::encodeName(runtime.filePath(QStringLiteral("stapelmaus"))).constData(), 0755);
    QTemporaryDir temporary;
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    EXPECT_EQ(Printing::printFolder(),
              temporary.filePath(QStringLiteral("stapelmaus-%1").arg(::getuid())));
    if (savedTemporary.isEmpty()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", savedTemporary);
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

class PackListOnCups : public ::testing::Test {
protected:
    void SetUp() override {
        if (CupsQueues::pdfQueue().isEmpty())
            FAIL() << qPrintable(CupsQueues::missingSchedulerHint());
        clearPackSettings();
    }
    void TearDown() override { clearPackSettings(); }
};

TEST_F(PackListOnCups, fixedPrinterGetsTheListWithItsOptions) {
    const auto outcome = QCoro::waitFor(Printing::printPackListWith(
        {entryWithImages({std::nullopt})}, {CupsQueues::pdfQueue(), true, false}, {}));
    EXPECT_EQ(outcome.kind, Printing::PackListPrintOutcome::sent) << qPrintable(outcome.message);
    const int job = CupsQueues::settledJob(CupsQueues::pdfQueue());
    ASSERT_GT(job, 0);
    const auto attributes = CupsQueues::jobAttributes(job);
    EXPECT_EQ(attributes.value("job-state"), QStringLiteral("completed"));
    EXPECT_EQ(attributes.value("media"), QStringLiteral("A4"));
    EXPECT_EQ(attributes.value("sides"), QStringLiteral("two-sided-long-edge"));
    EXPECT_EQ(attributes.value("print-color-mode"), QStringLiteral("monochrome"));
    const QString printed = PdfProbe::text(CupsQueues::pdfOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("DI-1")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Seite 1 von 1")));
    EXPECT_TRUE(QFileInfo::exists(Printing::printFolder() + QStringLiteral("/Packliste.pdf")));
}

// A umask that takes the owner's own search right (0177) leaves the print folder usable: made
// 0700 all the same, the list written into it and printed.
TEST_F(PackListOnCups, aStrictUmaskStillGivesAPrintFolderToPrintFrom) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const mode_t mask = ::umask(0177);
    const auto outcome = QCoro::waitFor(Printing::printPackListWith(
        {entryWithImages({std::nullopt})}, {CupsQueues::pdfQueue(), false, false}, {}));
    ::umask(mask);
    EXPECT_EQ(outcome.kind, Printing::PackListPrintOutcome::sent) << qPrintable(outcome.message);
    const QString folder = runtime.filePath(QStringLiteral("stapelmaus"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Packliste.pdf")));
    const int job = CupsQueues::settledJob(CupsQueues::pdfQueue());
    ASSERT_GT(job, 0);
    EXPECT_EQ(CupsQueues::jobAttributes(job).value("job-state"), QStringLiteral("completed"));
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST_F(PackListOnCups, lpFailureComesBackAsMessage) {
    const auto outcome = QCoro::waitFor(
        Printing::printPackListWith({}, {QStringLiteral("no-such-queue"), false, true}, {}));
    ASSERT_EQ(outcome.kind, Printing::PackListPrintOutcome::failed);
    EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("Druck fehlgeschlagen: /usr/bin/lp: ")))
        << qPrintable(outcome.message);
    EXPECT_EQ(outcome.message, outcome.message.trimmed());
}

TEST_F(PackListOnCups, asyncPrintUsesTheStoredPrinterAndFetchesPictures) {
    ImageServer server;
    packSettings().setText(QStringLiteral("packPrinter"), CupsQueues::pdfQueue());
    const auto result = QCoro::waitFor(Printing::printPackListAsync(
        {entryWithImages({server.url("/png/bild")})}, &packSettings()));
    EXPECT_EQ(result.failure, std::nullopt);
    // The answer names the queue the list went to, as read when the print started.
    EXPECT_EQ(result.printer, CupsQueues::pdfQueue());
    EXPECT_EQ(server.requests("/png/bild"), 1);
    const int job = CupsQueues::settledJob(CupsQueues::pdfQueue());
    ASSERT_GT(job, 0);
    const auto attributes = CupsQueues::jobAttributes(job);
    EXPECT_EQ(attributes.value("job-state"), QStringLiteral("completed"));
    EXPECT_EQ(attributes.value("print-color-mode"), QStringLiteral("color"));
    EXPECT_EQ(attributes.value("sides"), QStringLiteral("one-sided"));
}

TEST_F(PackListOnCups, withoutPrinterTheDialogDecidesAndCancelIsSuccess) {
    const int before = CupsQueues::settledJob(CupsQueues::labelQueue());
    answerNextDialog(false);
    const auto result = QCoro::waitFor(
        Printing::printPackListAsync({entryWithImages({std::nullopt})}, &packSettings()));
    EXPECT_EQ(result.failure, std::nullopt);
    EXPECT_EQ(result.printer, QString());
    EXPECT_EQ(CupsQueues::settledJob(CupsQueues::labelQueue()), before);

    // Accepted as offered, the list goes to the system's default queue.
    answerNextDialog(true);
    const auto accepted = QCoro::waitFor(Printing::printPackListWith(
        {entryWithImages({std::nullopt})}, {QString(), false, true}, {}));
    EXPECT_EQ(accepted.kind, Printing::PackListPrintOutcome::sent) << qPrintable(accepted.message);
    EXPECT_GT(CupsQueues::settledJob(CupsQueues::labelQueue()), before);
}

// Two lists printed at once: the second awaits the first one's turn at the shared print file,
// and both reach the printer.
TEST_F(PackListOnCups, twoPrintsAtOnceBothReachThePrinter) {
    const int before = CupsQueues::settledJob(CupsQueues::pdfQueue());
    std::optional<Printing::PackListPrintOutcome> first;
    std::optional<Printing::PackListPrintOutcome> second;
    const auto print = [](std::optional<Printing::PackListPrintOutcome>* outcome,
                          QString queue) -> QCoro::Task<void> {
        QList<JournalEntry> entries{entryWithImages({std::nullopt})};
        const Printing::PackListPrintSettings settings{queue, false, false};
        *outcome = co_await Printing::printPackListWith(entries, settings, {});
    };
    auto a = print(&first, CupsQueues::pdfQueue());
    auto b = print(&second, CupsQueues::pdfQueue());
    QCoro::waitFor(std::move(a));
    QCoro::waitFor(std::move(b));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->kind, Printing::PackListPrintOutcome::sent) << qPrintable(first->message);
    EXPECT_EQ(second->kind, Printing::PackListPrintOutcome::sent) << qPrintable(second->message);
    EXPECT_GE(CupsQueues::settledJob(CupsQueues::pdfQueue()), before + 2);
}
