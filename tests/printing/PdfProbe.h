#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Looks into PDFs with poppler-utils, the way a reader's viewer would see them.
namespace PdfProbe {

struct Word {
    QString text;
    QRectF box;   // poppler's page coordinates: origin top-left of the shown page, y down
    int page = 0; // from 1
};

// "pdfinfo -box" as key/value pairs of page 1 (or of the page given).
QString info(const QString& pdf, int page = 0);
int pageCount(const QString& pdf);
// The media box of a page as (x0, y0, x1, y1) text from pdfinfo, e.g. "0.00 0.00 595.00 842.00".
QString mediaBox(const QString& pdf, int page);
QList<Word> words(const QString& pdf);
QList<Word> wordsOnPage(const QString& pdf, int page);
QString text(const QString& pdf);
// The page drawn at 72 dpi (one pixel per point).
QImage render(const QString& pdf, int page, int dpi = 72);

} // namespace PdfProbe
