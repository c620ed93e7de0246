#pragma once

#include "printing/PdfCanvas.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

namespace Printing {

// How a page of an existing PDF shows: its media box and its rotation (0, 90, 180, 270).
struct PageFrame {
    QRectF mediaBox; // in the page's own user space, y up
    int rotation = 0;
    // The page as a viewer shows it: the media box turned by the rotation.
    QSizeF shownSize() const;
};

// Drawn canvas pages as a finished PDF: each page exactly its size, no document information.
// Empty on failure.
QByteArray exactPdf(const QByteArray& canvasPdf, const QList<CanvasPage>& pages);

// The frames of every page of a PDF file, or nothing when it cannot be read.
std::optional<QList<PageFrame>> pageFrames(const QString& pdfPath);

// Redraws an existing PDF with an overlay on some of its pages and returns the new file's
// bytes (empty on failure). The original pages stay as they are, vectors and all; the
// overlay of page i is page overlayIndex[i] of the canvas, drawn upright in the page's shown
// size (origin at the shown bottom-left corner), or nothing for -1.
QByteArray overlaidPdf(const QString& sourcePath, const QByteArray& canvasPdf,
                       const QList<CanvasPage>& canvasPages, const QList<int>& overlayIndex);

// Writes a whole file atomically: the target is replaced only once all bytes are written;
// a link or anything but a plain file at the path is refused (SafeFile::write).
bool saveFile(const QString& path, const QByteArray& bytes);

} // namespace Printing
