// The pack-list modes of the real executable: PDFs checked with poppler's tools, pictures
// served by a web server on loopback.
#include "RunStapelmaus.h"
#include "model/Journal.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace {

Finished stapelmausOffscreen(const QStringList& arguments) {
    return runStapelmaus(arguments, true);
}

QString tool(const QString& program, const QStringList& arguments) {
    return toolOutput(program, arguments);
}

// Reads the count from the line of pdfinfo that starts with "Pages:". Those are six characters, so
// mid(6) leaves the padded number and trimmed removes the blanks. Without such a line the result
// is 0.
int pages(const QString& pdf) {
    const QString info = tool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return 0;
}

TEST(PackListModes, DemoListOnceAndFourTimes) {
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("eins.pdf"));
    const QString four = dir.filePath(QStringLiteral("vier.pdf"));
    EXPECT_EQ(stapelmausOffscreen({QStringLiteral("--packlist"), one}).status, 0);
    EXPECT_EQ(
        stapelmausOffscreen({QStringLiteral("--packlist-many"), QStringLiteral("--packlist"), four})
            .status,
        0);
    // The dash makes pdftotext write to standard output instead of a file beside the PDF.
    const QString textOne = tool(QStringLiteral("pdftotext"), {one, QStringLiteral("-")});
    const QString textFour = tool(QStringLiteral("pdftotext"), {four, QStringLiteral("-")});
    EXPECT_TRUE(textOne.contains(QStringLiteral("Packliste")));
    // Four copies should give about four times the text. Asking for more than twice as much leaves
    // room for parts that are printed once per list or page.
    EXPECT_GT(textFour.size(), textOne.size() * 2);
    EXPECT_GE(pages(four), pages(one));
}

TEST(PackListModes, MonochromeListDrawsTheRedPicturesGrey) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("grau.pdf"));
    ASSERT_EQ(stapelmausOffscreen(
                  {QStringLiteral("--packlist"), pdf, QStringLiteral("--packlist-monochrome")})
                  .status,
              0);
    const QString text = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // The quantity 3 comes from the monochrome fixture, so this text shows that the fixture and
    // not the plain demo list was drawn.
    EXPECT_TRUE(text.contains(QStringLiteral("3×")));
    // pdftoppm adds a page number to the given name and writes one PNG per page, hence the
    // wildcard below. The low resolution keeps the loop over all pixels short.
    tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"), pdf,
          dir.filePath(QStringLiteral("seite"))});
    QDir folder(dir.path());
    const QStringList pngs = folder.entryList({QStringLiteral("seite*.png")});
    // With no page image the loop below would check nothing and the test would pass.
    ASSERT_FALSE(pngs.isEmpty());
    for (const QString& png : pngs) {
        const QImage page(folder.filePath(png));
        // The logo keeps its colours; the red thumbnails and the red accent must be gone.
        int red = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // The comparison adds 1 for a pixel whose red exceeds the stronger of green and
                // blue by more than 100. Pure red (255, 0, 0) differs by 255 and counts; a grey
                // such as (76, 76, 76) differs by 0 and does not.
                red += c.red() - std::max(c.green(), c.blue()) > 100;
            }
        }
        EXPECT_EQ(red, 0) << png.toStdString();
    }
}

TEST(PackListModes, FixtureFileRendersOrSaysWhyNot) {
    QTemporaryDir dir;
    JournalEntry entry;
    entry.id = 77;
    entry.code = QStringLiteral("DI-4");
    entry.day = QStringLiteral("2026-03-03");
    entry.seq = 4;
    entry.number = QStringLiteral("FX-77");
    entry.shop = QStringLiteral("Etsy");
    entry.recipient = QStringLiteral("Fixture Empfängerin");
    entry.place = QStringLiteral("Köln");
    entry.product = QStringLiteral("Warensendung");
    entry.boughtAt = QDateTime(QDate(2026, 3, 3), QTime(9, 0));
    JournalItem item;
    item.qty = QStringLiteral("2");
    item.title = QStringLiteral("Fixtureartikel");
    item.detail = QString();
    // The article has no picture, so this run needs no web server.
    entry.items << item;
    const QString json = dir.filePath(QStringLiteral("eintraege.json"));
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(JournalEntry::encodeList({entry}));
    file.close();

    const QString pdf = dir.filePath(QStringLiteral("fixture.pdf"));
    const Finished ok = stapelmausOffscreen({QStringLiteral("--packlist-fixture"), json, pdf});
    EXPECT_EQ(ok.status, 0) << ok.out.toStdString();
    EXPECT_TRUE(tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                    .contains(QStringLiteral("Fixtureartikel")));

    const Finished bad = stapelmausOffscreen(
        {QStringLiteral("--packlist-fixture"), dir.filePath(QStringLiteral("fehlt.json")), pdf});
    EXPECT_EQ(bad.status, 1);
    // Only the end is compared, because Qt may write messages of its own to standard error first.
    EXPECT_TRUE(bad.err.endsWith(QStringLiteral("Fixture konnte nicht gelesen werden: %1 nicht "
                                                "gefunden\n")
                                     .arg(dir.filePath(QStringLiteral("fehlt.json")))))
        << bad.err.toStdString();
    EXPECT_TRUE(bad.out.isEmpty()) << bad.out.toStdString();
}

TEST(PackListModes, HttpStressFetchesThePicturesAndKeepsThePlaceholder) {
    // The picture is encoded once in memory, and the server sends the same bytes for each numbered
    // address.
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");

    httplib::Server server;
    // The handlers run on threads of the server while the test reads the counters on its own, so
    // they have to be atomic.
    std::atomic<int> served{0};
    std::atomic<int> missing{0};
    server.Get(R"(/image-(\d+)\.png)", [&](const httplib::Request&, httplib::Response& response) {
        ++served;
        response.set_content(png.toStdString(), "image/png");
    });
    server.Get("/missing.png", [&](const httplib::Request&, httplib::Response& response) {
        ++missing;
        response.status = 404;
    });
    // Binding before the thread starts gives the port that the child process needs, and
    // connections made before the accept loop runs wait in the queue. The check also has to come
    // before the thread exists: returning from the test with an unjoined std::thread would end the
    // whole process.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread listener([&] { server.listen_after_bind(); });

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("stress.pdf"));
    const Finished done =
        stapelmausOffscreen({QStringLiteral("--packlist-http-stress"),
                             QStringLiteral("http://127.0.0.1:%1").arg(port), pdf});
    // stop ends the accept loop and so lets join return. Both come before the expectations, so the
    // handlers no longer use the local variables they hold by reference.
    server.stop();
    listener.join();

    EXPECT_EQ(done.status, 0) << done.out.toStdString();
    // The exact counts show that each of the 40 pictures was asked for once and that the 404 was
    // not tried again. The missing picture does not make the run fail: its article is still in the
    // list and the status is 0.
    EXPECT_EQ(served.load(), 40);
    EXPECT_EQ(missing.load(), 1);
    const QString text = tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("HTTP-STRESS")));
    EXPECT_TRUE(text.contains(QStringLiteral("Fehlendes Bild")));
    // The 41 articles and the long note must run over onto a second page. A page count of 0 from
    // an unreadable PDF would fail here too.
    EXPECT_GE(pages(pdf), 2);
}

} // namespace
