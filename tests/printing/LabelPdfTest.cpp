/*
 * Checks the label PDFs by reading them back: the test label that Printing::testPDF draws, and the
 * copy that Printing::stamped makes with a code on it. PdfFixtures writes the source labels, and
 * PdfProbe returns page boxes, words and rendered pixels to compare with the expected layout. Word
 * boxes are measured in points from the top left of the shown page, so distances from the bottom
 * are taken as height minus box bottom. The failure tests compare the exact German message and the
 * bytes left on disk.
 */
#include "Expect.h"
#include "PdfFixtures.h"
#include "PdfProbe.h"
#include "client/AppError.h"
#include "printing/Printing.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::optional<PdfProbe::Word> findWord(const QList<PdfProbe::Word>& words, const QString& text) {
    for (const auto& word : words)
        if (word.text == text) return word;
    return std::nullopt;
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with content known not to be empty.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks at a 3 × 3 block, so a line that rounding or smoothing shifts by one pixel is still found.
// The point must lie at least one pixel inside the image.
bool darkNear(const QImage& image, int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (qGray(image.pixel(x + dx, y + dy)) < 128) return true;
    return false;
}

} // namespace

TEST(TestLabel, isLandscapeWithFrameAndTextAndNoDocumentInfo) {
    QTemporaryDir dir;
    struct Case {
        std::optional<PaperSize> size;
        QString box;
        double width, height;
    };
    // With no size the label is 286.30 × 153.07 pt. The other two sizes are given upright and must
    // come out lying: 100 × 200 becomes 200 × 100.
    const QList<Case> cases{
        {std::nullopt, QStringLiteral("0.00 0.00 286.30 153.07"), 286.3, 153.07},
        {PaperSize{"x", "x", 100, 200}, QStringLiteral("0.00 0.00 200.00 100.00"), 200, 100},
        {PaperSize{"A4", "A4", 595.28, 841.89}, QStringLiteral("0.00 0.00 841.89 595.28"), 841.89,
         595.28},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("test.pdf"));
        Printing::testPDF(c.size, path);
        EXPECT_EQ(PdfProbe::pageCount(path), 1);
        EXPECT_EQ(PdfProbe::mediaBox(path, 1), c.box);
        const QString info = PdfProbe::info(path);
        EXPECT_FALSE(info.contains(QStringLiteral("Producer:"))) << qPrintable(info);
        EXPECT_FALSE(info.contains(QStringLiteral("Creator:")));

        const auto words = PdfProbe::wordsOnPage(path, 1);
        const auto first = findWord(words, QStringLiteral("Testdruck"));
        ASSERT_TRUE(first);
        EXPECT_NEAR(first->box.left(), 22, 0.05);
        // The line box's bottom-left corner sits at half the height less 6.
        EXPECT_NEAR(c.height - first->box.bottom(), c.height * 0.5 - 6, 0.05);
        // The 200 pt wide case is left out here; the other two are wide enough for this word to be
        // expected.
        if (c.width > 250) {
            EXPECT_TRUE(findWord(words, QStringLiteral("sichtbar?")));
        }

        // The frame runs 12 pt inside every edge (at 2 px per point).
        const QImage page = PdfProbe::render(path, 1, 144);
        // At 2 px per point the frame's left line is at pixel 24. For the 200 × 100 label the
        // right one is at 2 × 188 = 376 and the bottom one at 2 × 88 = 176.
        const int midX = page.width() / 2;
        const int midY = page.height() / 2 + 20;
        EXPECT_TRUE(darkNear(page, 24, midY));
        EXPECT_TRUE(darkNear(page, int(2 * (c.width - 12)), midY));
        EXPECT_TRUE(darkNear(page, midX, 24));
        EXPECT_TRUE(darkNear(page, midX, int(2 * (c.height - 12))));
        // 12 px is 6 pt, halfway between the paper edge and the frame, where the page must still
        // be blank.
        EXPECT_FALSE(darkNear(page, 12, midY));
        EXPECT_FALSE(darkNear(page, midX, int(2 * c.height) - 12));
    }
}

TEST(TestLabel, unwritablePlaceFails) {
    EXPECT_EQ(appErrorOf([] {
                  Printing::testPDF(std::nullopt, QStringLiteral("/nonexistent/dir/t.pdf"));
              }),
              QStringLiteral("Test-PDF konnte nicht angelegt werden."));
}

// dir is declared first because the two paths are built from it while the members are initialised
// in order.
class Stamp : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("label.pdf"));
    QString copy = dir.filePath(QStringLiteral("_druck.pdf"));
};

TEST_F(Stamp, firstPageOnlyCarriesTheCodeAndEveryPageKeepsItsBoxAndContent) {
    // The first page's media box does not start at the origin.
    PdfFixtures::write(source, {{QRectF(50, 100, 300, 200), 0, QStringLiteral("EINS")},
                                {QRectF(0, 0, 288, 432), 0, QStringLiteral("ZWEI")},
                                {QRectF(0, 0, 595, 842), 0, QStringLiteral("DREI")}});
    // The first page's rectangle is 300 × 200 at (50, 100), so its box has the corners 50, 100 and
    // 350, 300, and the stamp must take that offset into account.
    Printing::stamped(source, QStringLiteral("B-0417"), copy);

    ASSERT_EQ(PdfProbe::pageCount(copy), 3);
    EXPECT_EQ(PdfProbe::mediaBox(copy, 1), QStringLiteral("50.00 100.00 350.00 300.00"));
    EXPECT_EQ(PdfProbe::mediaBox(copy, 2), QStringLiteral("0.00 0.00 288.00 432.00"));
    EXPECT_EQ(PdfProbe::mediaBox(copy, 3), QStringLiteral("0.00 0.00 595.00 842.00"));

    const auto first = PdfProbe::wordsOnPage(copy, 1);
    const auto code = findWord(first, QStringLiteral("B-0417"));
    ASSERT_TRUE(code);
    // Measured from the shown page's left edge, not the box's origin: the code ends near 284, not
    // 334.
    EXPECT_NEAR(code->box.right(), 300 - 16, 0.6);   // ends 16 pt left of the right edge
    EXPECT_NEAR(200 - code->box.bottom(), 14, 0.05); // its line box starts 14 pt above the bottom
    EXPECT_TRUE(findWord(first, QStringLiteral("EINS")));
    QDir().mkpath(QStringLiteral(STAPELMAUS_SHOTS_DIR));
    PdfProbe::render(copy, 1, 144)
        .save(QStringLiteral(STAPELMAUS_SHOTS_DIR "/label-gestempelt.png"));
    for (int page : {2, 3})
        EXPECT_FALSE(findWord(PdfProbe::wordsOnPage(copy, page), QStringLiteral("B-0417")));
    EXPECT_TRUE(findWord(PdfProbe::wordsOnPage(copy, 3), QStringLiteral("DREI")));

    // The label's own drawing is carried over byte for byte.
    const auto before = PdfFixtures::contentStreams(source);
    const auto after = PdfFixtures::contentStreams(copy);
    ASSERT_EQ(after.size(), 3);
    // Stamping may add streams to a page, but the first stream of the source page must be found
    // unchanged among those of the copy.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(after[i].contains(before[i].first())) << "page " << i + 1;
    EXPECT_FALSE(PdfProbe::info(copy).contains(QStringLiteral("Producer:")));
}

TEST_F(Stamp, aTurnedLabelGetsTheCodeUprightAtItsShownBottomRight) {
    for (int rotate : {90, 180, 270}) {
        PdfFixtures::write(source, {{QRectF(0, 0, 288, 432), rotate, QStringLiteral("DHL")}});
        Printing::stamped(source, QStringLiteral("C-9"), copy);
        // A quarter turn swaps the shown sides. At 90 the 288 × 432 page is shown as 432 × 288, so
        // the code ends at x 416 with its bottom at 274; at 180 those are 272 and 418.
        const bool turned = rotate != 180;
        const double shownWidth = turned ? 432 : 288;
        const double shownHeight = turned ? 288 : 432;
        const auto code = findWord(PdfProbe::wordsOnPage(copy, 1), QStringLiteral("C-9"));
        ASSERT_TRUE(code) << rotate;
        // Wider than high means the text runs across the page as the reader sees it.
        EXPECT_GT(code->box.width(), code->box.height()) << rotate;
        EXPECT_NEAR(code->box.right(), shownWidth - 16, 0.6) << rotate;
        EXPECT_NEAR(shownHeight - code->box.bottom(), 14, 0.05) << rotate;
        // The page must keep its rotation entry, so the stamp has to be turned to suit the page
        // rather than the page reset.
        const QRegularExpression turn(QStringLiteral("Page\\s+1 rot:\\s+%1\\n").arg(rotate));
        EXPECT_TRUE(PdfProbe::info(copy, 1).contains(turn)) << qPrintable(PdfProbe::info(copy, 1));
    }
}

TEST_F(Stamp, mayReplaceItsSourceAndAnEmptyCodeDrawsNothing) {
    PdfFixtures::write(source, {{QRectF(0, 0, 288, 432), 0, QStringLiteral("LABEL")}});
    // Source and target are the same file. The empty code must leave LABEL as the sole word, and
    // the result must still be readable for the second stamping below.
    Printing::stamped(source, QString(), source);
    const auto words = PdfProbe::wordsOnPage(source, 1);
    ASSERT_EQ(words.size(), 1);
    EXPECT_EQ(words.first().text, QStringLiteral("LABEL"));
    Printing::stamped(source, QStringLiteral("D-1"), source);
    EXPECT_TRUE(findWord(PdfProbe::wordsOnPage(source, 1), QStringLiteral("D-1")));
}

TEST_F(Stamp, unreadableSourceLeavesTheTargetAlone) {
    QFile target(copy);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("earlier copy");
    target.close();
    QFile text(source);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("kein PDF, nur Text\n");
    text.close();

    EXPECT_EQ(appErrorOf([&] { Printing::stamped(source, QStringLiteral("X"), copy); }),
              QStringLiteral("Label-PDF ist nicht lesbar: keine PDF-Datei."));
    // Opening for writing empties the file again, so the second attempt sees a PDF header followed
    // by rubbish, a different error from having no header at all.
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("%PDF-1.4\nkaputt\n");
    text.close();
    EXPECT_EQ(appErrorOf([&] { Printing::stamped(source, QStringLiteral("X"), copy); }),
              QStringLiteral("Label-PDF ist nicht lesbar: die PDF-Datei ist beschädigt."));
    const QString missing = dir.filePath(QStringLiteral("missing.pdf"));
    EXPECT_EQ(appErrorOf([&] { Printing::stamped(missing, QStringLiteral("X"), copy); }),
              QStringLiteral("Label-PDF nicht gefunden: %1.").arg(missing));
    // Checked once after all three failures, since none of them may have touched the earlier copy.
    EXPECT_EQ(fileBytes(copy), QByteArray("earlier copy"));
}

TEST_F(Stamp, unwritableTargetFailsAndKeepsTheLabel) {
    PdfFixtures::write(source, {{QRectF(0, 0, 288, 432), 0, QStringLiteral("LABEL")}});
    // Read before the attempt, so the comparison below shows whether the failed copy changed the
    // label.
    const QByteArray original = fileBytes(source);
    EXPECT_EQ(appErrorOf([&] {
                  Printing::stamped(source, QStringLiteral("X"), dir.filePath("no/such/dir.pdf"));
              }),
              QStringLiteral("Label-Kopie konnte nicht angelegt werden: Datei oder Ordner nicht "
                             "gefunden."));
    EXPECT_EQ(fileBytes(source), original);
}
