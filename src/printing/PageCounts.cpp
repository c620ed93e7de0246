/*
 * Stamps the pages of an existing PDF with their number and the page total, and turns images grey.
 * addPageCounts draws one canvas page per page frame, lays these over the file through overlaidPdf
 * and saves the result to the same path.
 */
#include "printing/PdfCanvas.h"
#include "printing/PdfPages.h"
#include "printing/Printing.h"

namespace Printing {

bool addPageCounts(const QString& pdfPath) {
    const auto frames = pageFrames(pdfPath);
    if (!frames || frames->isEmpty()) return false;
    const qsizetype count = frames->size();
    const QFont bottomFont = systemFont(9);
    const QFont topFont = systemFont(10);

    // The canvas opens with its first page, hence newPage only from the second frame on.
    PdfCanvas canvas(frames->first().shownSize());
    if (!canvas.isActive()) return false;
    QList<int> overlayIndex;
    for (qsizetype i = 0; i < count; ++i) {
        const QSizeF shown = (*frames)[i].shownSize();
        if (i > 0) canvas.newPage(shown);
        overlayIndex.append(int(i));
        const QString text = QStringLiteral("Seite %1 von %2").arg(i + 1).arg(count);
        // Right-aligned: on a page 595 points wide, a text 60 wide starts at 595 - 40 - 60 = 495.
        canvas.drawText(text, bottomFont, Qt::black,
                        shown.width() - 40 - canvas.width(text, bottomFont), 28);
        canvas.drawText(text, topFont, Qt::black, shown.width() - 40 - canvas.width(text, topFont),
                        shown.height() - 28);
    }
    const QByteArray raw = canvas.finish();
    const QByteArray pdf = overlaidPdf(pdfPath, raw, canvas.pages(), overlayIndex);
    return !pdf.isEmpty() && saveFile(pdfPath, pdf);
}

QImage grayscale(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return image;
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    if (grey.isNull()) return image;
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Pure red (255, 0, 0) becomes 87 in all three channels; alpha is kept.
            const int level = qGray(line[x]);
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    grey.setDevicePixelRatio(image.devicePixelRatio());
    return grey;
}

} // namespace Printing
