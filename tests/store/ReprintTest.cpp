#include "FakeFileManager.h"
#include "LabelRoadFixture.h"

#include <QDesktopServices>

using namespace wf;
using Access = LabelRoadTestAccess;

namespace {

const QString fromBillbee =
    QStringLiteral("Diese Sendung stammt aus Billbee – das Label liegt nicht auf diesem Rechner.");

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

QString busName(const char* what) {
    return QStringLiteral("org.stapelmaus.test.%1.p%2")
        .arg(QString::fromLatin1(what))
        .arg(QCoreApplication::applicationPid());
}

} // namespace

class ReprintTest : public LabelRoadTest {
protected:
    Store& prepared() {
        Store& s = makeSignedIn();
        settings->setText(QStringLiteral("printer"), queueName);
        writeFile("labels/1-S1.pdf", road::labelPdf());
        return s;
    }
};

TEST_F(ReprintTest, AStoredLabelPrintsAgainStampedWithItsCode) {
    Store& s = prepared();
    Access::lastCode(s) = "DI-2";
    const QSet<qint64> printedBefore = s.printed();
    const auto selectionBefore = s.selection();

    s.reprint(stored("1-S1.pdf", "SO-3"));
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
    settings->setFlag(QStringLiteral("labelCode"), false);
    s.reprint(stored("1-S1.pdf", "SO-3"));
    EXPECT_EQ(jobName(lastJob()), "1-S1.pdf");
    settings->setFlag(QStringLiteral("labelCode"), true);
    s.reprint(stored("1-S1.pdf", ""));
    EXPECT_EQ(jobName(lastJob()), "1-S1.pdf");
    EXPECT_FALSE(QFile::exists(labelPath("_druck.pdf")));
}

TEST_F(ReprintTest, MissingLabelsAndFailuresGoToTheStatusLine) {
    Store& s = prepared();
    const int jobs = lastJob();
    const struct {
        Shipment shipment;
        QString reprint;
        QString reveal;
    } cases[] = {
        {stored("1-WEG.pdf", "SO-3"),
         "Das gespeicherte Label fehlt (1-WEG.pdf). Es wird nichts neu gekauft.",
         "Das gespeicherte Label fehlt (1-WEG.pdf)."},
        {stored("", ""), fromBillbee, fromBillbee},
        // A name that would leave the labels folder counts as missing.
        {stored("../Stapelmaus.conf", ""),
         "Das gespeicherte Label fehlt (../Stapelmaus.conf). Es wird nichts neu gekauft.",
         "Das gespeicherte Label fehlt (../Stapelmaus.conf)."},
    };
    FakeFileManager manager(busName("fm"));
    FileViewer viewer(QDBusConnection::sessionBus(), busName("fm"));
    s.setFileViewer(&viewer);
    for (const auto& c : cases) {
        Access::lastCode(s) = "MO-1";
        s.reprint(c.shipment);
        EXPECT_EQ(s.status(), c.reprint);
        EXPECT_TRUE(s.statusIsError());
        EXPECT_EQ(s.lastCode(), "");
        s.revealLabel(c.shipment);
        EXPECT_EQ(s.status(), c.reveal);
        EXPECT_TRUE(s.statusIsError());
    }
    spinFor(200);
    EXPECT_TRUE(manager.shown.isEmpty());
    EXPECT_EQ(lastJob(), jobs);

    // A label that cannot be stamped, and a printer that is not there.
    writeFile("labels/2-X.pdf", "kein PDF");
    Shipment broken = stored("2-X.pdf", "SO-3");
    s.reprint(broken);
    EXPECT_EQ(s.status(), "Label-PDF ist nicht lesbar.");
    EXPECT_TRUE(s.statusIsError());
    {
        road::NoScheduler noScheduler;
        settings->setText(QStringLiteral("printer"), "");
        s.reprint(stored("1-S1.pdf", ""));
        EXPECT_EQ(s.status(), road::noPrinter);
    }
    settings->setText(QStringLiteral("printer"), "gibt-es-nicht");
    s.reprint(stored("1-S1.pdf", ""));
    EXPECT_TRUE(s.status().startsWith("Druck fehlgeschlagen: ")) << qPrintable(s.status());
    EXPECT_EQ(lastJob(), jobs);
}

TEST_F(ReprintTest, RevealShowsTheFileInTheFileManagerOrItsFolder) {
    Store& s = prepared();
    s.setStatus("vorher", false);
    FakeFileManager manager(busName("reveal"));
    ASSERT_TRUE(manager.registered);
    FileViewer viewer(QDBusConnection::sessionBus(), busName("reveal"));
    s.setFileViewer(&viewer);
    s.revealLabel(stored("1-S1.pdf", ""));
    ASSERT_TRUE(spinUntil([&] { return !manager.shown.isEmpty(); }));
    EXPECT_EQ(manager.shown.first(),
              QStringList{QUrl::fromLocalFile(labelPath("1-S1.pdf")).toString()});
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
    EXPECT_EQ(s.testPrint(std::nullopt), "Testdruck gesendet.");
    EXPECT_EQ(jobName(lastJob()), "_testdruck-code.pdf");
    EXPECT_TRUE(road::pdfText(labelPath("_testdruck-code.pdf"))
                    .contains(JournalEntry::makeCode(1, QDateTime::currentDateTime())));
    // The default size: 101 × 54 mm, landscape.
    EXPECT_TRUE(road::pdfText(labelPath("_testdruck.pdf")).contains("Rahmen rundum sichtbar?"));

    settings->setFlag(QStringLiteral("labelCode"), false);
    EXPECT_EQ(s.testPrint(PaperSize{"w288h432", "4x6", 288, 432}), "Testdruck gesendet.");
    EXPECT_EQ(jobName(lastJob()), "_testdruck.pdf");

    road::NoScheduler noScheduler;
    settings->setText(QStringLiteral("printer"), "");
    EXPECT_EQ(s.testPrint(std::nullopt), road::noPrinter);
    EXPECT_EQ(s.status(), "vorher");
    EXPECT_FALSE(s.statusIsError());
}
