#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

// Small hand-made PDFs for the label tests: each page has its own media box, rotation and
// one line of Helvetica text, so that copies can be checked word by word and byte by byte.
namespace PdfFixtures {

struct Page {
    QRectF mediaBox; // x, y of the lower-left corner, width, height (y up)
    int rotate = 0;
    QString text;
};

void write(const QString& path, const QList<Page>& pages);
// The decoded content stream data of each page, one entry per stream, page by page.
QList<QList<QByteArray>> contentStreams(const QString& path);

} // namespace PdfFixtures
