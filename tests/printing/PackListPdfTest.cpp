/*
 * Renders pack lists with Printing::packListPDF and checks them by reading the PDF back as text,
 * word boxes and pixels. The helpers build journal entries, pick words by exact text and turn page
 * points into pixels of a 144 dpi rendering. Most layout checks start from a known word, such as a
 * row's SKU, and measure from there. Word boxes count y downwards, while the expected positions
 * count it upwards from the page bottom, so pageHeight converts between the two. The last tests
 * also call addPageCounts and grayscale directly.
 */
#include "PdfProbe.h"
#include "printing/PackList.h"
#include "printing/Printing.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using PdfProbe::Word;
// The height of the 595 × 842 pt page; bottomOf and pixelAt are wrong for a page of any other
// height.
constexpr double pageHeight = 842;

// The SKU may be left at its default, passed as nullopt or passed as an empty string. The fallback
// test needs the last two to be distinct inputs.
JournalItem item(QString qty, QString title, std::optional<QString> sku = QStringLiteral("SKU-1"),
                 std::optional<QString> image = std::nullopt, QString detail = {}) {
    JournalItem result;
    result.qty = std::move(qty);
    result.title = std::move(title);
    result.detail = std::move(detail);
    result.image = std::move(image);
    result.sku = std::move(sku);
    return result;
}

// The default recipient matters to the tests: they look for "Erika" to find where a parcel's
// shipping data was drawn.
JournalEntry entry(QString code, QList<JournalItem> items,
                   QString recipient = QStringLiteral("Erika Muster")) {
    JournalEntry result;
    result.code = std::move(code);
    result.recipient = std::move(recipient);
    result.place = QStringLiteral("12345 Musterstadt");
    result.product = QStringLiteral("Großbrief");
    result.items = std::move(items);
    result.boughtAt = QDateTime::currentDateTime();
    return result;
}

// The format has an alpha channel, so a half-transparent fill colour keeps its alpha; the
// grayscale test depends on that.
QImage filled(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Line-box bottom in page points (y up) of a word.
double bottomOf(const Word& word) {
    return pageHeight - word.box.bottom();
}

// Compares whole words and keeps the order of the input. Callers use first() and indexes on the
// result, so they check the size first where a word might be missing.
QList<Word> matching(const QList<Word>& words, const QString& text) {
    QList<Word> result;
    for (const Word& word : words)
        if (word.text == text) result.append(word);
    return result;
}

// For example, the point (180, 800) is 42 pt below the page top and so reads pixel (360, 84).
QColor pixelAt(const QImage& page, double x, double y) {
    // Rendered at 144 dpi: two pixels per point, y counted from the top.
    return page.pixelColor(int(x * 2), int((pageHeight - y) * 2));
}

// Allows a difference of 3 in each colour channel for rounding in the rendering. Alpha is not
// compared.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 &&
           std::abs(a.blue() - b.blue()) <= 3;
}

// Leaves a picture for people to look at. The result of saving is not checked, so it has no
// influence on the test.
void saveShot(const QString& pdf, int page, const QString& name) {
    QDir().mkpath(QStringLiteral(STAPELMAUS_SHOTS_DIR));
    PdfProbe::render(pdf, page, 100).save(QStringLiteral(STAPELMAUS_SHOTS_DIR "/") + name);
}

// dir has to stay ahead of pdf, whose path is built from it. render writes to the same path each
// time, so a test can render repeatedly and must read the file before its next call.
class PackListPdf : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("Packliste.pdf"));

    void render(const QList<JournalEntry>& entries, const Printing::ImageMap& images = {},
                bool color = true) {
        ASSERT_TRUE(Printing::packListPDF(entries, pdf, images, color));
    }
};

} // namespace

TEST_F(PackListPdf, emptyListIsOneNumberedPageWithHeaderAndFooter) {
    render({});
    ASSERT_EQ(PdfProbe::pageCount(pdf), 1);
    EXPECT_EQ(PdfProbe::mediaBox(pdf, 1), QStringLiteral("0.00 0.00 595.00 842.00"));
    EXPECT_FALSE(PdfProbe::info(pdf).contains(QStringLiteral("Producer:")));
    const QString text = PdfProbe::text(pdf);
    for (const char* expected : {"Packliste", "0 Sendungen · ", "CODE", "ANZAHL", "SKU · ARTIKEL",
                                 "VERSAND", "Stapelmaus · Packliste"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    const auto words = PdfProbe::wordsOnPage(pdf, 1);
    const auto pageWords = matching(words, QStringLiteral("Seite"));
    // An empty list still has one page, and the page count stands on it twice, at the top and in
    // the footer.
    ASSERT_EQ(pageWords.size(), 2);
    EXPECT_EQ(text.count(QStringLiteral("Seite 1 von 1")), 2);
    // Title, heads and footer where the layout puts them.
    const auto title = matching(words, QStringLiteral("Packliste"));
    ASSERT_FALSE(title.isEmpty());
    EXPECT_NEAR(title.first().box.left(), 70, 1.5);
    const auto code = matching(words, QStringLiteral("CODE"));
    ASSERT_EQ(code.size(), 1);
    EXPECT_NEAR(code.first().box.left(), 60, 1.5);
    EXPECT_EQ(matching(words, QStringLiteral("VERSAND")).first().box.left() > 427, true);
    const auto footer = matching(words, QStringLiteral("Stapelmaus"));
    ASSERT_EQ(footer.size(), 1);
    EXPECT_NEAR(footer.first().box.left(), 40, 1.5);
}

TEST_F(PackListPdf, countLineIsPluralAndEndsAtTheRightMargin) {
    render(
        {entry(QStringLiteral("MI-1"), {item(QStringLiteral("1"), QStringLiteral("Notizbuch"))})});
    const QString text = PdfProbe::text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("1 Sendungen · "))) << qPrintable(text);
    // The count line is the rightmost text at its height, ending at x 555.
    const auto words = PdfProbe::wordsOnPage(pdf, 1);
    const auto count = matching(words, QStringLiteral("Sendungen"));
    ASSERT_EQ(count.size(), 1);
    // The line goes on after "Sendungen", so its end is the largest right edge among the words
    // whose bottoms lie within half a point of that word's.
    double end = 0;
    for (const Word& word : words)
        if (std::abs(word.box.bottom() - count.first().box.bottom()) < 0.5)
            end = std::max(end, word.box.right());
    // 555 is the page width of 595 less a margin of 40.
    EXPECT_NEAR(end, 555, 1.0);
}

TEST_F(PackListPdf, fallbacksForMissingRecipientSkuAndPackaging) {
    JournalEntry withEmptyEnvelope =
        entry(QStringLiteral("MI-1"),
              {item(QStringLiteral("1"), QStringLiteral("A"), std::nullopt)}, QString());
    // Set but empty, unlike the third parcel, whose envelope is never assigned. Here the packaging
    // line is still printed, just without a value.
    withEmptyEnvelope.envelope = QString();
    JournalEntry withEnvelope =
        entry(QStringLiteral("MI-2"), {item(QStringLiteral("1"), QStringLiteral("B"), QString())});
    withEnvelope.envelope = QStringLiteral("C5 Umschlag");
    JournalEntry without =
        entry(QStringLiteral("MI-3"), {item(QStringLiteral("1"), QStringLiteral("C"))});
    render({withEmptyEnvelope, withEnvelope, without});
    const QString text = PdfProbe::text(pdf);
    // The one empty recipient gives one fallback. The missing and the empty SKU both give theirs,
    // making two. Two parcels have an envelope set, so two packaging lines appear.
    EXPECT_EQ(text.count(QStringLiteral("Kunde unbekannt")), 1);
    EXPECT_EQ(text.count(QStringLiteral("SKU unbekannt")), 2);
    EXPECT_EQ(text.count(QStringLiteral("Verpackung:")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Verpackung: C5 Umschlag")));
    // Columns: code at 60, article text at 206, shipping data at 428.
    const auto words = PdfProbe::wordsOnPage(pdf, 1);
    EXPECT_NEAR(matching(words, QStringLiteral("MI-3")).first().box.left(), 60, 1.5);
    EXPECT_NEAR(matching(words, QStringLiteral("SKU-1")).first().box.left(), 206, 1.5);
    EXPECT_NEAR(matching(words, QStringLiteral("Kunde")).first().box.left(), 428, 1.5);
}

TEST_F(PackListPdf, quantityBoxIsWhiteForOneAndBlackOtherwise) {
    // The box is white when the trimmed text is exactly "1". It is the text that counts, not the
    // number: "1.0" gets a black box, and so does an empty quantity.
    const QList<QString> quantities{QStringLiteral(" 1\t"), QStringLiteral("2"),
                                    QStringLiteral("1.0"), QString()};
    QList<JournalEntry> entries;
    for (const QString& qty : quantities)
        entries.append(entry(QStringLiteral("X"), {item(qty, QStringLiteral("Artikel"))}));
    render(entries);
    const auto words = PdfProbe::wordsOnPage(pdf, 1);
    EXPECT_EQ(matching(words, QStringLiteral("2×")).size(), 1);
    EXPECT_EQ(matching(words, QStringLiteral("1.0×")).size(), 1);
    // " 1\t" keeps its tab: "1" and "×" stand apart, like the empty quantity's "×".
    EXPECT_EQ(matching(words, QStringLiteral("×")).size(), 2);

    // Each article row's top is the SKU line's top; sample the box 2 pt inside its left edge.
    const QImage page = PdfProbe::render(pdf, 1, 144);
    const auto skus = matching(words, QStringLiteral("SKU-1"));
    ASSERT_EQ(skus.size(), 4);
    // The i-th SKU word is taken as the row of the i-th quantity, so the entries must be found in
    // the order they were added.
    for (int i = 0; i < 4; ++i) {
        const double top = pageHeight - skus[i].box.top();
        // The point lies 20 pt below the row's top and 2 pt inside the box, where the fill shows
        // and the digits do not interfere.
        const QColor inside = pixelAt(page, 124.5, top - 20);
        if (i == 0) {
            EXPECT_GT(inside.lightness(), 230) << i;
        } else {
            EXPECT_LT(inside.lightness(), 30) << i;
        }
    }
}

TEST_F(PackListPdf, longWordsAreCutToFitAndLineBreaksJoinWords) {
    // Sixty wide letters without a space cannot fit the 210 pt column, so the word has to be cut
    // between letters.
    const QString sku = QStringLiteral("SKU-").repeated(1) + QString(60, u'W');
    render({entry(QStringLiteral("MI-1"),
                  {item(QStringLiteral("1"), QStringLiteral("Erste\nZeile\tund  mehr"), sku)})});
    const auto words = PdfProbe::wordsOnPage(pdf, 1);
    int pieces = 0;
    QString joined;
    for (const Word& word : words) {
        // The first piece begins with "SKU-W" and later ones with "W". Each must start at the
        // column's left edge, 206, and end by 206 + 210 = 416.
        if (word.text.startsWith(u'W') || word.text.startsWith(QStringLiteral("SKU-W"))) {
            ++pieces;
            joined += word.text;
            EXPECT_NEAR(word.box.left(), 206, 1.5);
            EXPECT_LE(word.box.right(), 206 + 210 + 0.5);
        }
    }
    EXPECT_GE(pieces, 3);
    // Joined in order the pieces must give the SKU back, so cutting may neither lose a letter nor
    // add a hyphen.
    EXPECT_EQ(joined, sku);
    EXPECT_TRUE(PdfProbe::text(pdf).contains(QStringLiteral("Erste Zeile und mehr")));
}

TEST_F(PackListPdf, thumbnailsFitTheSquareWithoutDistortion) {
    // This picture is not in the map. Row C names it by a file address and must show it, while row
    // E gives the bare path and must not.
    const QString fileImage = dir.filePath(QStringLiteral("blau.png"));
    filled(20, 20, Qt::blue).save(fileImage);
    const Printing::ImageMap images{
        {QStringLiteral("https://x/wide.png"), filled(200, 50, Qt::red)},
        {QStringLiteral("https://x/tall.png"), filled(10, 40, Qt::red)}};
    render({entry(QStringLiteral("A"),
                  {item(QStringLiteral("1"), QStringLiteral("breit"), QStringLiteral("S1"),
                        QStringLiteral("https://x/wide.png"))}),
            entry(QStringLiteral("B"),
                  {item(QStringLiteral("1"), QStringLiteral("hoch"), QStringLiteral("S2"),
                        QStringLiteral("https://x/tall.png"))}),
            entry(QStringLiteral("C"),
                  {item(QStringLiteral("1"), QStringLiteral("datei"), QStringLiteral("S3"),
                        QUrl::fromLocalFile(fileImage).toString())}),
            entry(QStringLiteral("D"),
                  {item(QStringLiteral("1"), QStringLiteral("web"), QStringLiteral("S4"),
                        QStringLiteral("https://x/missing.png"))}),
            entry(QStringLiteral("E"), {item(QStringLiteral("1"), QStringLiteral("pfad"),
                                             QStringLiteral("S5"), fileImage)})},
           images);
    const QImage page = PdfProbe::render(pdf, 1, 144);
    const auto words = PdfProbe::wordsOnPage(pdf, 1);
    // The top of the SKU line is also the top of the row and of its picture square, which spans x
    // 162 to 198 and 36 pt downwards.
    const auto topOf = [&](const QString& sku) {
        return pageHeight - matching(words, sku).first().box.top();
    };

    // Wide: 36 × 9 centred on (180, top - 18).
    double top = topOf(QStringLiteral("S1"));
    // 200 × 50 shrinks to 36 × 9, which covers top - 13.5 to top - 22.5. The points at x 163 and
    // 197 are 1 pt inside its ends; those at top - 12 and top - 24 are just outside and stay
    // white.
    EXPECT_TRUE(near(pixelAt(page, 163, top - 18), QColor(Qt::red)));
    EXPECT_TRUE(near(pixelAt(page, 197, top - 18), QColor(Qt::red)));
    EXPECT_TRUE(near(pixelAt(page, 180, top - 12), QColor(Qt::white)));
    EXPECT_TRUE(near(pixelAt(page, 180, top - 24), QColor(Qt::white)));
    EXPECT_TRUE(near(pixelAt(page, 180, top - 21.5), QColor(Qt::red)));
    // Tall: 9 × 36.
    top = topOf(QStringLiteral("S2"));
    // 10 × 40 becomes 9 × 36, from x 175.5 to 184.5, so x 174 must be white while both ends of the
    // height are red.
    EXPECT_TRUE(near(pixelAt(page, 180, top - 1), QColor(Qt::red)));
    EXPECT_TRUE(near(pixelAt(page, 180, top - 35), QColor(Qt::red)));
    EXPECT_TRUE(near(pixelAt(page, 174, top - 18), QColor(Qt::white)));
    // A small file image is scaled up to the whole square.
    top = topOf(QStringLiteral("S3"));
    // 20 × 20 grows by 1.8 to 36 × 36. Two opposite corners are sampled, each 1 pt inside the
    // square.
    EXPECT_TRUE(near(pixelAt(page, 163, top - 1), QColor(Qt::blue)));
    EXPECT_TRUE(near(pixelAt(page, 197, top - 35), QColor(Qt::blue)));
    // Unknown web address and a plain path without the file scheme: the grey square.
    for (const char* sku : {"S4", "S5"}) {
        top = topOf(QString::fromUtf8(sku));
        EXPECT_NEAR(pixelAt(page, 180, top - 18).lightness(), 240, 2) << sku;
    }
}

TEST_F(PackListPdf, monochromeTurnsNotesBlackAndPicturesGrey) {
    JournalEntry parcel = entry(QStringLiteral("A"),
                                {item(QStringLiteral("1"), QStringLiteral("rot"),
                                      QStringLiteral("S1"), QStringLiteral("https://x/red.png"))});
    parcel.notes = {QStringLiteral("Zerbrechlich"), QStringLiteral("Geschenk")};
    const Printing::ImageMap images{{QStringLiteral("https://x/red.png"), filled(36, 36, Qt::red)}};
    // The same parcel is rendered both ways, so differences in the samples come from the colour
    // switch alone.
    for (const bool color : {true, false}) {
        render({parcel}, images, color);
        const QImage page = PdfProbe::render(pdf, 1, 144);
        const auto words = PdfProbe::wordsOnPage(pdf, 1);
        EXPECT_TRUE(
            PdfProbe::text(pdf).contains(QStringLiteral("Hinweis: Zerbrechlich / Geschenk")));
        const double top = pageHeight - matching(words, QStringLiteral("S1")).first().box.top();
        const QColor thumb = pixelAt(page, 180, top - 18);
        // The darkest pixel of the notes line tells its colour.
        const Word note = matching(words, QStringLiteral("Hinweis:")).first();
        // Smoothed letter edges mix the ink with the white paper, so the darkest pixel comes
        // closest to the real ink colour.
        QColor ink(Qt::white);
        for (int x = int(note.box.left() * 2); x < int(note.box.right() * 2); ++x)
            for (int y = int(note.box.top() * 2); y < int(note.box.bottom() * 2); ++y)
                if (page.pixelColor(x, y).lightness() < ink.lightness())
                    ink = page.pixelColor(x, y);
        if (color) {
            EXPECT_TRUE(near(thumb, QColor(Qt::red)));
            // Red ink has far more red than blue; black ink has nearly equal amounts, which is
            // what the monochrome case checks.
            EXPECT_GT(ink.red() - ink.blue(), 80);
            saveShot(pdf, 1, QStringLiteral("packliste-farbe.png"));
        } else {
            EXPECT_EQ(thumb.red(), thumb.green());
            EXPECT_EQ(thumb.green(), thumb.blue());
            EXPECT_LT(std::abs(ink.red() - ink.blue()), 10);
        }
    }
}

TEST_F(PackListPdf, blocksMoveWholeToTheNextPageAndNothingCrossesTheLimit) {
    QList<JournalEntry> entries;
    for (int i = 1; i <= 40; ++i)
        entries.append(entry(
            QStringLiteral("P-%1").arg(i),
            {item(QStringLiteral("1"), QStringLiteral("Artikel"), QStringLiteral("A%1").arg(i)),
             item(QStringLiteral("2"), QStringLiteral("Artikel"), QStringLiteral("B%1").arg(i))}));
    render(entries);
    const int pages = PdfProbe::pageCount(pdf);
    // Several page breaks are needed, or the checks below would hold without a block ever having
    // to move.
    ASSERT_GT(pages, 2);
    const auto words = PdfProbe::words(pdf);
    // The code is looked up for the block's start and the second article's SKU for its end. If
    // both are on one page, the block was not split.
    for (int i = 1; i <= 40; ++i) {
        const auto code = matching(words, QStringLiteral("P-%1").arg(i));
        const auto last = matching(words, QStringLiteral("B%1").arg(i));
        ASSERT_EQ(code.size(), 1);
        ASSERT_EQ(last.size(), 1);
        EXPECT_EQ(code.first().page, last.first().page) << i;
    }
    // Picks the parcels' codes, SKUs and article names. The footer must be left out, as it stands
    // below the 50 pt limit.
    for (const Word& word : words)
        if (word.text.startsWith(u'A') || word.text.startsWith(u'B') ||
            word.text.startsWith(QStringLiteral("P-"))) {
            EXPECT_GE(bottomOf(word), 50 - 0.01) << qPrintable(word.text);
        }
    // The arg() call fills both markers with the page total, so this looks for the last page's
    // count, at its top and bottom.
    EXPECT_EQ(PdfProbe::text(pdf).count(QStringLiteral("Seite %1 von %1").arg(pages)), 2);
    EXPECT_FALSE(PdfProbe::text(pdf).contains(QStringLiteral("(Forts.)")));
}

TEST_F(PackListPdf, aTallBlockBreaksBetweenRowsAndMarksItsContinuation) {
    QList<JournalItem> items;
    for (int i = 1; i <= 40; ++i)
        items.append(item(QStringLiteral("3"), QStringLiteral("Artikel %1").arg(i),
                          QStringLiteral("T%1").arg(i)));
    JournalEntry tall = entry(QStringLiteral("GROSS-1"), items);
    // One note of forty sentences runs over many lines, so the notes have to obey the page limit
    // as well as the rows.
    tall.notes = {QString(QStringLiteral("Bitte sorgfältig packen. ")).repeated(40)};
    render({entry(QStringLiteral("KLEIN-1"), {item(QStringLiteral("1"), QStringLiteral("vorher"))}),
            tall});

    const auto words = PdfProbe::words(pdf);
    const int pages = PdfProbe::pageCount(pdf);
    ASSERT_GE(pages, 2);
    // It starts right under the small parcel on the first page.
    const auto code = matching(words, QStringLiteral("GROSS-1"));
    // The code is printed again wherever the block continues. With the code on three pages, for
    // instance, there must be two continuation marks, since the first page has none.
    ASSERT_GE(code.size(), 2);
    EXPECT_EQ(code.first().page, 1);
    const auto marks = matching(words, QStringLiteral("(Forts.)"));
    ASSERT_EQ(marks.size(), code.size() - 1);
    for (const Word& mark : marks) {
        EXPECT_GT(mark.page, 1);
        // Each new page repeats the header above the marker.
        EXPECT_EQ(matching(PdfProbe::wordsOnPage(pdf, mark.page), QStringLiteral("ANZAHL")).size(),
                  1);
    }
    // Every row and every note line stays above the limit; the notes follow the last row.
    double lastRowBottom = 0;
    int lastRowPage = 0;
    for (const Word& word : words) {
        // The rows are recognised by their SKUs, T1 to T40, and the note lines by a word that
        // recurs throughout the note.
        if (word.text.startsWith(u'T') || word.text == QStringLiteral("sorgfältig")) {
            EXPECT_GE(bottomOf(word), 50 - 0.01) << qPrintable(word.text);
        }
        if (word.text == QStringLiteral("T40")) {
            lastRowBottom = bottomOf(word);
            lastRowPage = word.page;
        }
    }
    const auto notes = matching(words, QStringLiteral("Hinweis:"));
    ASSERT_EQ(notes.size(), 1);
    // On the same page "after" means a smaller height above the page bottom; otherwise the notes
    // must be on a later page.
    EXPECT_TRUE(notes.first().page > lastRowPage ||
                (notes.first().page == lastRowPage && bottomOf(notes.first()) < lastRowBottom));
    saveShot(pdf, 2, QStringLiteral("packliste-fortsetzung.png"));
}

TEST(PageCounts, everyPageShowsItsNumberTopAndBottom) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Packliste.pdf"));
    QList<JournalEntry> entries;
    for (int i = 1; i <= 150; ++i)
        entries.append(entry(QStringLiteral("N-%1").arg(i),
                             {item(QStringLiteral("1"), QStringLiteral("Artikel"))}));
    ASSERT_TRUE(Printing::packListPDF(entries, pdf, {}, true));
    const int pages = PdfProbe::pageCount(pdf);
    // At least ten pages give the total two digits, so the alignment at the right margin is tried
    // with a wider number.
    ASSERT_GE(pages, 10);
    for (int page : {1, pages}) {
        const auto words = PdfProbe::wordsOnPage(pdf, page);
        // On the last page the total occurs twice in each count, as in "Seite 12 von 12". Keeping
        // just the words that end beyond x 540 leaves the closing number of the top and bottom
        // lines.
        const auto counts = matching(words, QString::number(pages));
        QList<Word> lastWords;
        for (const Word& word : counts)
            if (word.box.right() > 540) lastWords.append(word);
        ASSERT_EQ(lastWords.size(), 2) << page;
        // Box tops grow downwards, so after sorting the header's number comes first and the
        // footer's second.
        std::sort(lastWords.begin(), lastWords.end(),
                  [](const Word& a, const Word& b) { return a.box.top() < b.box.top(); });
        // Top: 10 pt, its line box 28 pt below the page top; bottom: 9 pt at y 28.
        EXPECT_NEAR(bottomOf(lastWords[0]), pageHeight - 28, 0.05);
        EXPECT_NEAR(bottomOf(lastWords[1]), 28, 0.05);
        for (const Word& word : lastWords)
            EXPECT_NEAR(word.box.right(), 595 - 40, 0.6);
        EXPECT_EQ(PdfProbe::text(pdf).count(QStringLiteral("Seite %1 von %2").arg(page).arg(pages)),
                  2);
    }
}

TEST(PageCounts, somethingThatIsNotAPdfIsLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kein pdf");
    file.close();
    // Failure is reported by the return value, and the file must keep its bytes. A path that does
    // not exist gives false as well.
    EXPECT_FALSE(Printing::addPageCounts(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kein pdf"));
    EXPECT_FALSE(Printing::addPageCounts(dir.filePath(QStringLiteral("fehlt.pdf"))));
}

TEST(Grayscale, keepsSizeAndAlphaAndDropsColour) {
    QImage photo = filled(30, 20, QColor(200, 30, 40, 128));
    // With a ratio of 2, the 30 × 20 pixels stand for 15 × 10 units. If the grey copy lost the
    // ratio, its pixel size would still match but its drawn size would double.
    photo.setDevicePixelRatio(2);
    const QImage grey = Printing::grayscale(photo);
    EXPECT_EQ(grey.size(), photo.size());
    EXPECT_EQ(grey.deviceIndependentSize(), photo.deviceIndependentSize());
    const QColor pixel = grey.pixelColor(3, 3);
    EXPECT_EQ(pixel.red(), pixel.green());
    EXPECT_EQ(pixel.green(), pixel.blue());
    EXPECT_EQ(pixel.alpha(), 128);
    // A null image is valid input and comes back as null.
    EXPECT_TRUE(Printing::grayscale(QImage()).isNull());
}

TEST_F(PackListPdf, aTallBlockNeverStartsBelowTheLimit) {
    QList<JournalItem> items;
    for (int i = 1; i <= 30; ++i)
        items.append(
            item(QStringLiteral("2"), QStringLiteral("Artikel"), QStringLiteral("T%1").arg(i)));
    // Wherever the previous parcels leave off (a first parcel with more or fewer note lines
    // shifts them), the tall one's code, recipient and first row stay on the page.
    for (int noteLines = 0; noteLines <= 5; ++noteLines) {
        JournalEntry first =
            entry(QStringLiteral("K-0"), {item(QStringLiteral("1"), QStringLiteral("klein"))});
        if (noteLines > 0)
            first.notes = {QStringLiteral("Achtung zerbrechlich, bitte gut polstern. ")
                               .repeated(noteLines * 2)};
        QList<JournalEntry> entries{first};
        for (int i = 1; i <= 11; ++i)
            entries.append(entry(QStringLiteral("K-%1").arg(i),
                                 {item(QStringLiteral("1"), QStringLiteral("klein"))}));
        entries.append(entry(QStringLiteral("GROSS-1"), items));
        render(entries);
        const auto words = PdfProbe::words(pdf);
        for (const Word& word : words) {
            // The code, the first row and the recipient stand side by side at the block's start,
            // so all three are checked. "Erika" also matches the small parcels, which must keep to
            // the same limit.
            if (word.text == QStringLiteral("GROSS-1") || word.text.startsWith(u'T') ||
                word.text == QStringLiteral("Erika")) {
                EXPECT_GE(bottomOf(word), 50 - 0.01) << noteLines << " " << qPrintable(word.text);
            }
        }
    }
}

TEST_F(PackListPdf, anEmojiTheFontLacksIsDrawnFromTheColourEmojiFont) {
    JournalEntry parcel =
        entry(QStringLiteral("A"), {item(QStringLiteral("1"), QStringLiteral("Kerze"))});
    parcel.notes = {QStringLiteral("🎁 Geschenk")};
    render({parcel});
    const QImage page = PdfProbe::render(pdf, 1, 144);
    const auto words = PdfProbe::wordsOnPage(pdf, 1);
    ASSERT_FALSE(matching(words, QStringLiteral("Hinweis:")).isEmpty());
    ASSERT_FALSE(matching(words, QStringLiteral("Geschenk")).isEmpty());
    const Word before = matching(words, QStringLiteral("Hinweis:")).first();
    const Word after = matching(words, QStringLiteral("Geschenk")).first();
    // Between the two words: the gift's picture, in colours other than the notes' red.
    const QColor noteRed = [&] {
        QColor darkest(Qt::white);
        for (int x = int(before.box.left() * 2); x < int(before.box.right() * 2); ++x)
            for (int y = int(before.box.top() * 2); y < int(before.box.bottom() * 2); ++y)
                if (page.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = page.pixelColor(x, y);
        return darkest;
    }();
    int coloured = 0;
    // Searches the gap between the two words, with 4 px more above and below because the picture
    // may be taller than the text line.
    for (int x = int(before.box.right() * 2) + 1; x < int(after.box.left() * 2); ++x)
        for (int y = int(before.box.top() * 2) - 4; y < int(before.box.bottom() * 2) + 4; ++y) {
            const QColor c = page.pixelColor(x, y);
            // Hue is a circle of 360 degrees: 350 and 10 differ by 340 one way but by 20 the
            // other, so the shorter way counts. The saturation test rules out white paper and grey
            // edges, which have no usable hue.
            const int hueAway = std::abs(c.hsvHue() - noteRed.hsvHue());
            if (c.hsvSaturation() > 60 && std::min(hueAway, 360 - hueAway) > 25) ++coloured;
        }
    // Asks for more than 20 such pixels, so a few stray ones from smoothing do not pass for a
    // picture.
    EXPECT_GT(coloured, 20);
    saveShot(pdf, 1, QStringLiteral("packliste-emoji.png"));
}
