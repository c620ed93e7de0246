/*
 * Lays out journal entries as an A4 pack list and writes it to a file. Each entry is first wrapped
 * into lines and measured, then placed below the previous one or on a new page, and only then
 * drawn. The vertical position falls from the top of the page towards a lower limit, and the
 * measuring and drawing steps must use the same gaps for the page breaks to hold. Page numbers are
 * added last, to the file already written, because the number of pages is known only then.
 */
#include "assets/BrandAssets.h"
#include "model/SafeFile.h"
#include "printing/PackList.h"
#include "printing/PdfCanvas.h"
#include "printing/PdfPages.h"
#include "printing/Printing.h"

#include <QDateTime>
#include <QLocale>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <algorithm>

namespace Printing {

namespace {

// One wrapped line with its own font and colour, so that lines of different styles can share a
// list and still be measured and drawn in one pass.
struct TextLine {
    QString text;
    QFont font;
    QColor color;
};
using Lines = QList<TextLine>;

// Page geometry of the A4 list, in points from the bottom-left corner.
constexpr double pageWidth = 595;
constexpr double pageHeight = 842;
constexpr double left = 40;
constexpr double right = 555;
constexpr double lowerLimit = 50;
// The tallest block that is kept whole. It fits a fresh page while a column-heading line is at
// most 18 points high: 752 - 18 - 4 - 680 = 50, just the lower limit.
constexpr double tallBlock = 680;
constexpr double shippingWidth = 127;
constexpr double articleWidth = 210;
constexpr double thumbSide = 36;
// Pictures are embedded at most this many pixels on a side: sharp at 4× the 36 pt square.
constexpr int thumbPixels = 144;

// Strips only blanks and tabs: " 1\t" gives "1", but a line break stays. Text of nothing but
// blanks gives an empty string.
QString trimmedOfBlanksAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// Words at every white-space character, Unicode's included.
QStringList words(const QString& text) {
    QStringList result;
    QString current;
    for (const QChar c : text) {
        // A run of white space ends one word and adds no empty ones. Line breaks and no-break
        // spaces split as well, so none of them survives into the wrapped text.
        if (c.isSpace()) {
            if (!current.isEmpty()) result.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) result.append(current);
    return result;
}

QStringList graphemes(const QString& word) {
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    // The finder starts at 0 and returns -1 past the last boundary. Cutting at graphemes keeps
    // surrogate pairs and combining accents together, which cutting at each QChar would not.
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        if (end > start) pieces.append(word.mid(start, end - start));
        start = end;
    }
    return pieces;
}

// Draws one list on one canvas. Call isActive() first, then render() once, then finish() for the
// bytes; y_ carries the position from entry to entry, so entries are drawn strictly in order. The
// picture map is held by reference and must outlive the renderer.
class PackListRenderer {
public:
    PackListRenderer(const ImageMap& images, bool color)
        : images_(images)
        , color_(color)
        , canvas_(QSizeF(pageWidth, pageHeight)) {
        accent_ = color ? QColor::fromRgbF(0.7f, 0.1f, 0.1f) : QColor(Qt::black);
    }

    bool isActive() const { return canvas_.isActive(); }

    void render(const QList<JournalEntry>& entries) {
        // Set before the first header, which prints the count on each page.
        entryCount_ = entries.size();
        drawHeader();
        for (const JournalEntry& entry : entries)
            drawEntry(entry);
        finishPage();
    }

    QByteArray finish() { return canvas_.finish(); }
    const QList<CanvasPage>& pages() const { return canvas_.pages(); }

private:
    // Word wrap: words at white space, a word too long for a line cut at character bounds.
    QStringList lines(const QString& text, const QFont& font, double width) const {
        QStringList finished;
        QString current;
        const auto fits = [&](const QString& candidate) {
            return canvas_.width(candidate, font) <= width;
        };
        // With room for three equal characters, "ab cdef" becomes "ab", "cde" and "f". The rest of
        // a cut word stays in `current`, so the next word can still join it. Empty text gives no
        // line and so takes no height.
        for (const QString& word : words(text)) {
            const QString candidate = current.isEmpty() ? word : current + u' ' + word;
            if (fits(candidate)) {
                current = candidate;
                continue;
            }
            if (!current.isEmpty()) {
                finished.append(current);
                current.clear();
            }
            for (const QString& character : graphemes(word)) {
                // A line gets at least one character even if that alone is too wide; without the
                // test for empty, a blank line would be added before it.
                if (!current.isEmpty() && !fits(current + character)) {
                    finished.append(current);
                    current.clear();
                }
                current += character;
            }
        }
        if (!current.isEmpty()) finished.append(current);
        return finished;
    }

    Lines block(const QString& text, const QFont& font, const QColor& color, double width) const {
        Lines result;
        for (const QString& line : lines(text, font, width))
            result.append(TextLine{line, font, color});
        return result;
    }

    double lineHeight(const QFont& font) const { return canvas_.lineHeight(font); }

    double height(const Lines& lines) const {
        double sum = 0;
        for (const TextLine& line : lines)
            sum += lineHeight(line.font);
        return sum;
    }

    // Lowers `top` by the line's height before drawing, because the canvas takes the lower edge of
    // the line. The caller's variable moves along, so repeated calls stack lines downwards.
    void drawLine(const TextLine& line, double x, double& top) {
        top -= lineHeight(line.font);
        canvas_.drawText(line.text, line.font, line.color, x, top);
    }

    // Takes `top` by value: the caller's position stays where it was, and drawEntry moves it on by
    // the full row height itself.
    void drawLines(const Lines& lines, double x, double top) {
        for (const TextLine& line : lines)
            drawLine(line, x, top);
    }

    void drawText(const QString& text, const QFont& font, const QColor& color, double x,
                  double top) {
        drawLine(TextLine{text, font, color}, x, top);
    }

    void drawHeader() {
        if (const auto& logo = BrandAssets::logo())
            canvas_.drawImage(QRectF(40, 768, 22, 22), *logo);
        drawText(QStringLiteral("Packliste"), titleFont_, Qt::black, 70, 789);
        const QDateTime now = QDateTime::currentDateTime();
        const QLocale locale;
        const QString count = QString::number(entryCount_) + QStringLiteral(" Sendungen · ") +
                              locale.toString(now.date(), QLocale::ShortFormat) +
                              QStringLiteral(", ") +
                              locale.toString(now.time(), QLocale::ShortFormat);
        drawText(count, countFont_, secondary_, 555 - canvas_.width(count, countFont_), 784);
        drawText(QStringLiteral("CODE"), headFont_, secondary_, 60, 752);
        drawText(QStringLiteral("ANZAHL"), headFont_, secondary_, 122, 752);
        drawText(QStringLiteral("SKU · ARTIKEL"), headFont_, secondary_, 206, 752);
        drawText(QStringLiteral("VERSAND"), headFont_, secondary_, 428, 752);
        // The rule follows the heading's font height, and both the first entry and a continued
        // parcel are placed from it.
        ruleY_ = 752 - (lineHeight(headFont_) + 4);
        canvas_.drawLine(QPointF(left, ruleY_), QPointF(right, ruleY_), Qt::black, 1);
        y_ = ruleY_;
    }

    void finishPage() {
        drawText(QStringLiteral("Stapelmaus · Packliste"), footerFont_, secondary_, 40, 40);
    }

    void newPage() {
        // The footer belongs to the page being left, so it is drawn before the canvas moves on.
        // The header then resets y_ for the new page.
        finishPage();
        canvas_.newPage(QSizeF(pageWidth, pageHeight));
        drawHeader();
    }

    // Continues a parcel on a fresh page under its code and "(Forts.)"; gives the new top.
    double continueOnNewPage(const QString& code) {
        newPage();
        // The same 8 points below the rule as a new entry. The continuation text sits in the code
        // column, so the rows beside it can start at the same height.
        const double top = ruleY_ - 8;
        drawText(code + QStringLiteral(" (Forts.)"), continuedFont_, secondary_, 60, top);
        return top;
    }

    // A measured article row; `item` points into the entry being drawn and is not kept beyond
    // drawEntry.
    struct Row {
        const JournalItem* item;
        Lines lines;
        double height;
    };

    // Measures everything first, since the page break must be decided before the box, code and
    // shipping text are drawn. Rows and notes then run down their own columns beside the shipping
    // text, which is drawn once, on the page where the entry starts.
    void drawEntry(const JournalEntry& entry) {
        Lines shipping =
            block(entry.recipient.isEmpty() ? QStringLiteral("Kunde unbekannt") : entry.recipient,
                  recipientFont_, Qt::black, shippingWidth);
        shipping += block(entry.place, placeFont_, Qt::black, shippingWidth);
        shipping += block(entry.product, productFont_, secondary_, shippingWidth);
        if (entry.envelope)
            shipping += block(QStringLiteral("Verpackung: ") + *entry.envelope, packagingFont_,
                              secondary_, shippingWidth);

        QList<Row> rows;
        for (const JournalItem& item : entry.items) {
            const QString sku =
                item.sku && !item.sku->isEmpty() ? *item.sku : QStringLiteral("SKU unbekannt");
            Lines lines = block(sku, skuFont_, Qt::black, articleWidth);
            lines += block(item.title, articleFont_, Qt::black, articleWidth);
            lines += block(item.detail, detailFont_, secondary_, articleWidth);
            // At least 36 points, the side of the picture square, so that a short text never lets
            // the next row run into the picture.
            rows.append(Row{&item, lines, std::max(36.0, height(lines))});
        }
        const Lines notes =
            entry.notes.isEmpty()
                ? Lines()
                : block(QStringLiteral("Hinweis: ") + entry.notes.join(QStringLiteral(" / ")),
                        notesFont_, accent_, articleWidth);
        // The 6 points are the gap taken again before the notes are drawn; change both together.
        const double notesHeight = notes.isEmpty() ? 0 : height(notes) + 6;

        double itemsHeight = notesHeight;
        for (const Row& row : rows)
            itemsHeight += row.height;
        if (!rows.isEmpty()) itemsHeight += 10 * double(rows.size() - 1);
        const double shippingHeight = height(shipping);
        const double codeHeight = lineHeight(codeFont_);
        // The 16 points are 8 above the content and 8 below it, matching the offsets of `top` and
        // y_ below. Items of 100, shipping text of 60 and a code of 17 points give a block of 116.
        const double blockHeight = std::max({itemsHeight, shippingHeight, codeHeight}) + 16;

        if (blockHeight <= tallBlock) {
            if (y_ - blockHeight < lowerLimit) newPage();
        } else {
            // A block too tall for any page still keeps its head together on one page.
            const double headHeight = std::max({13.0, codeHeight, shippingHeight,
                                                rows.isEmpty() ? 0.0 : rows.first().height}) +
                                      8;
            // The head is the tick box, the code, the whole shipping text and the first row, plus
            // the 8 points above them. Later rows and notes may move to further pages.
            if (y_ - headHeight < lowerLimit) newPage();
        }

        const double top = y_ - 8;
        canvas_.strokeRect(QRectF(40, top - 13, 12, 12), Qt::black, 1);
        drawText(entry.code, codeFont_, Qt::black, 60, top);
        drawLines(shipping, 428, top);

        double y = top;
        bool continued = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            if (i > 0) y -= 10;
            // A row is never split: it moves to the next page as a whole, and the gap just
            // subtracted is dropped because y starts anew there.
            if (y - row.height < lowerLimit) {
                y = continueOnNewPage(entry.code);
                continued = true;
            }
            drawQuantity(row.item->qty, y);
            drawThumbnail(*row.item, y);
            drawLines(row.lines, 206, y);
            y -= row.height;
        }
        if (!notes.isEmpty()) {
            y -= 6;
            // Notes break line by line, unlike rows, so long notes fill the page before they
            // continue under the repeated code.
            for (const TextLine& line : notes) {
                if (y - lineHeight(line.font) < lowerLimit) {
                    y = continueOnNewPage(entry.code);
                    continued = true;
                }
                drawLine(line, 206, y);
            }
        }
        // On the starting page the separator must clear the taller of the two columns. After a
        // continuation the shipping text is on an earlier page and no longer counts.
        const double bottom = continued ? y : std::min(y, top - shippingHeight);
        y_ = bottom - 8;
        canvas_.drawLine(QPointF(left, y_), QPointF(right, y_), separator_, 0.5);
    }

    void drawQuantity(const QString& qty, double top) {
        const QRectF box(122, top - 24, 32, 24);
        // Only a quantity of exactly "1" gets the white box; "2", "1.0" or an empty text stands
        // out in white on black. The trimmed text serves this test alone, and the quantity is
        // printed as it came.
        const bool single = trimmedOfBlanksAndTabs(qty) == QStringLiteral("1");
        canvas_.fillRect(box, single ? Qt::white : Qt::black);
        canvas_.strokeRect(box, Qt::black, 1);
        const QString text = qty + QStringLiteral("×");
        drawText(text, quantityFont_, single ? Qt::black : Qt::white,
                 138 - canvas_.width(text, quantityFont_) / 2, top - 4);
    }

    void drawThumbnail(const JournalItem& item, double top) {
        const QRectF square(162, top - thumbSide, thumbSide, thumbSide);
        const QImage image = item.image ? thumbnail(*item.image) : QImage();
        if (image.isNull()) {
            canvas_.fillRect(square, placeholder_);
            return;
        }
        const QSizeF size = image.deviceIndependentSize();
        // The smaller factor keeps the proportions within the square: 72 × 48 points scale by 0.5
        // to 36 × 24. Small pictures are enlarged the same way, and the lower bound of 1 prevents
        // a division by zero.
        const double scale = std::min(thumbSide / std::max(1.0, size.width()),
                                      thumbSide / std::max(1.0, size.height()));
        const QSizeF drawn = size * scale;
        canvas_.drawImage(QRectF(180 - drawn.width() / 2, top - 18 - drawn.height() / 2,
                                 drawn.width(), drawn.height()),
                          image);
    }

    // The picture of an image text, ready to embed: from the map, else from a local file;
    // made grey in monochrome mode. Each picture is prepared once per list.
    QImage thumbnail(const QString& key) {
        // A picture that could not be had is remembered too, as a null image, so its file is not
        // tried again for each row that names it.
        const auto cached = thumbnails_.constFind(key);
        if (cached != thumbnails_.cend()) return *cached;
        QImage image = images_.value(key);
        if (image.isNull()) {
            const QUrl url(key);
            if (url.isLocalFile()) image = QImage(url.toLocalFile());
        }
        if (!image.isNull()) {
            // Keep the picture's own proportions and size in points; embed fewer pixels.
            const QSizeF points = image.deviceIndependentSize();
            if (image.width() > thumbPixels || image.height() > thumbPixels) {
                image = image.scaled(thumbPixels, thumbPixels, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
                // The ratio restores the size in points after the pixels shrink: 1000 × 500 pixels
                // at ratio 1 become 144 × 72 with ratio 0.144, which still counts as 1000 × 500
                // points.
                image.setDevicePixelRatio(
                    std::max(image.width() / std::max(1.0, points.width()),
                             image.height() / std::max(1.0, points.height())));
            }
            if (!color_) image = grayscale(image);
        }
        thumbnails_.insert(key, image);
        return image;
    }

    const ImageMap& images_;
    const bool color_;
    PdfCanvas canvas_;
    QHash<QString, QImage> thumbnails_;
    qsizetype entryCount_ = 0;
    // Height of the line under the column headings on the current page, set by drawHeader.
    double ruleY_ = 0;
    // Height of the last line drawn across the page, the heading rule or an entry's separator; the
    // next entry starts 8 points below it.
    double y_ = 0;

    const QColor secondary_ = QColor::fromRgbF(0.42f, 0.42f, 0.42f);
    const QColor placeholder_ = QColor::fromRgbF(0.94f, 0.94f, 0.94f);
    const QColor separator_ = QColor::fromRgbF(0.75f, 0.75f, 0.75f);
    QColor accent_;

    const QFont titleFont_ = systemFont(17, QFont::Bold);
    const QFont countFont_ = systemFont(10);
    const QFont headFont_ = systemFont(8, QFont::Bold);
    const QFont codeFont_ = systemFont(14, QFont::Bold);
    const QFont recipientFont_ = systemFont(10, QFont::DemiBold);
    const QFont placeFont_ = systemFont(9);
    const QFont productFont_ = systemFont(9);
    const QFont packagingFont_ = systemFont(9);
    const QFont skuFont_ = monospacedFont(11, QFont::Bold);
    const QFont articleFont_ = systemFont(10);
    const QFont detailFont_ = systemFont(9);
    const QFont notesFont_ = systemFont(9, QFont::Bold);
    const QFont continuedFont_ = systemFont(9, QFont::Bold);
    const QFont quantityFont_ = systemFont(13, QFont::ExtraBold);
    const QFont footerFont_ = systemFont(9);
};

} // namespace

bool packListPDF(const QList<JournalEntry>& entries, const QString& path, const ImageMap& images,
                 bool color, QString* why) {
    PackListRenderer renderer(images, color);
    if (!renderer.isActive()) return false;
    renderer.render(entries);
    const QByteArray raw = renderer.finish();
    const QByteArray pdf = exactPdf(raw, renderer.pages());
    if (pdf.isEmpty()) return false;
    // `why` is set only for a failed write; the other failures leave it untouched.
    if (const auto error = SafeFile::write(path, pdf)) {
        if (why) *why = *error;
        return false;
    }
    // Works on the file just written, so a failure here returns false although a file already
    // exists at `path`.
    return addPageCounts(path);
}

} // namespace Printing
