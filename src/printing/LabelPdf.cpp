/*
 * Builds two kinds of label PDF: a framed test page, and a copy of an existing label with a pack
 * code on its first page. Both draw on a one-page PdfCanvas, finish it and hand the bytes to a
 * page helper whose empty result counts as failure. The copy is written only after the code, the
 * source file and the page size have passed their checks. Failures found here leave as AppError
 * with a German message for the user.
 */
#include "client/AppError.h"
#include "model/PackCode.h"
#include "model/SafeFile.h"
#include "printing/PdfCanvas.h"
#include "printing/PdfPages.h"
#include "printing/Printing.h"

#include <algorithm>

namespace Printing {

namespace {

const QSizeF defaultLabelSize(286.3, 153.07);

// The page sizes a PDF may give (1 to 14,400 units, as PDF itself allows).
constexpr double minimumPagePoints = 1;
constexpr double maximumPagePoints = 14400;

} // namespace

void testPDF(const std::optional<PaperSize>& size, const QString& path) {
    QSizeF page = defaultLabelSize;
    // The longer side becomes the width, so a paper of 288 × 432 points gives a landscape page of
    // 432 × 288, like the default.
    if (size)
        page = QSizeF(std::max(size->widthPt, size->heightPt),
                      std::min(size->widthPt, size->heightPt));
    const AppError failed(QStringLiteral("Test-PDF konnte nicht angelegt werden."));
    if (!(page.width() > 0 && page.height() > 0)) throw failed;

    PdfCanvas canvas(page);
    if (!canvas.isActive()) throw failed;
    // The frame runs 12 points inside each edge; on the default page it measures 262.3 × 129.07.
    canvas.strokeRect(QRectF(12, 12, page.width() - 24, page.height() - 24), Qt::black, 1);
    canvas.drawText(QStringLiteral("Testdruck – Rahmen rundum sichtbar?"), systemFont(11),
                    Qt::black, 22, page.height() * 0.5 - 6);
    const QByteArray raw = canvas.finish();
    const QByteArray pdf = exactPdf(raw, canvas.pages());
    if (pdf.isEmpty() || !saveFile(path, pdf)) throw failed;
}

void stamped(const QString& pdfPath, const QString& code, const QString& targetPath) {
    // A label whose code prints as nothing, or as less than it holds, cannot be matched with
    // its line on the pack list.
    if (const auto why = PackCode::fault(code))
        throw AppError(QStringLiteral("Der Packcode lässt sich nicht stempeln: ") + *why + u'.');
    const SafeFile::ReadResult input = SafeFile::read(pdfPath, SafeFile::Links::follow);
    if (input.status == SafeFile::ReadResult::missing)
        throw AppError(QStringLiteral("Label-PDF nicht gefunden: %1.").arg(pdfPath));
    if (input.status != SafeFile::ReadResult::ok)
        throw AppError(QStringLiteral("Label-PDF ist nicht lesbar: %1.").arg(input.error));
    // A PDF names itself within its first kilobyte.
    if (!input.bytes.left(1024).contains("%PDF-"))
        throw AppError(QStringLiteral("Label-PDF ist nicht lesbar: keine PDF-Datei."));
    const auto frames = pageFrames(pdfPath);
    if (!frames)
        throw AppError(QStringLiteral("Label-PDF ist nicht lesbar: die PDF-Datei ist beschädigt."));
    // The size check below takes the first page, which an empty list does not have.
    if (frames->isEmpty())
        throw AppError(
            QStringLiteral("Label-PDF ist nicht lesbar: die PDF-Datei hat keine Seite."));
    const AppError failed(QStringLiteral("Label-Kopie konnte nicht angelegt werden."));

    // A code on a page without a usable size would land nowhere or off the page.
    const QSizeF shown = frames->first().shownSize();
    // Negating the whole test also refuses a NaN side, since every comparison with NaN is false.
    if (!(shown.width() >= minimumPagePoints && shown.height() >= minimumPagePoints &&
          shown.width() <= maximumPagePoints && shown.height() <= maximumPagePoints))
        throw AppError(QStringLiteral("Label-PDF hat kein brauchbares Seitenformat."));
    PdfCanvas canvas(shown);
    if (!canvas.isActive()) throw failed;
    const QFont font = systemFont(9, QFont::DemiBold);
    // The code ends 16 points from the right edge whatever its width: 100 points of text on a
    // 300-point page start at x = 184.
    if (!code.isEmpty())
        canvas.drawText(code, font, Qt::black, shown.width() - canvas.width(code, font) - 16, 14);
    const QByteArray raw = canvas.finish();

    // One entry per page of the label: the first names the canvas's only page, index 0, and the
    // others stay at -1.
    QList<int> overlayIndex(frames->size(), -1);
    overlayIndex[0] = 0;
    const QByteArray pdf = overlaidPdf(pdfPath, raw, canvas.pages(), overlayIndex);
    if (pdf.isEmpty()) throw failed;
    if (const auto error = SafeFile::write(targetPath, pdf))
        throw AppError(QStringLiteral("Label-Kopie konnte nicht angelegt werden: %1.").arg(*error));
}

} // namespace Printing
