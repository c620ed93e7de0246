/*
 * Reads and rewrites PDFs in memory with qpdf: it reports page frames, gives canvas pages their
 * exact size and lays canvas pages over an existing file. For an overlay, each chosen canvas page
 * becomes a form XObject in the target document, and the page's contents are extended to draw it
 * through a matrix that undoes the page's rotation. Exceptions from qpdf end in the public
 * functions, which answer with an empty array or no value. Source bytes must outlive the QPDF
 * object that reads them.
 */
#include "printing/PdfPages.h"

#include "model/SafeFile.h"

#include <exception>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

namespace Printing {

namespace {

// Fixed notation with a point as decimal sign, because PDF numbers allow no exponent; 0.5 becomes
// 0.5000.
std::string number(double value) {
    return QByteArray::number(value, 'f', 4).toStdString();
}

QPDFObjectHandle rectangle(const QRectF& r) {
    return QPDFObjectHandle::newFromRectangle(
        QPDFObjectHandle::Rectangle(r.left(), r.top(), r.right(), r.bottom()));
}

// Brings the angle to 0, 90, 180 or 270: -90 becomes 270, 450 becomes 90, and 100 is cut down to
// 90. A missing or non-integer entry counts as 0.
int rotationOf(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    int angle = rotate.isInteger() ? int(rotate.getIntValue()) : 0;
    angle %= 360;
    if (angle < 0) angle += 360;
    return angle - angle % 90;
}

PageFrame frameOf(QPDFPageObjectHelper& page) {
    const auto box = page.getMediaBox().getArrayAsRectangle();
    // QRectF here is y-up: top() holds the lower y.
    return PageFrame{QRectF(QPointF(box.llx, box.lly), QPointF(box.urx, box.ury)).normalized(),
                     rotationOf(page)};
}

// Maps the shown page (upright, origin at its bottom-left) into the page's user space.
std::string shownToUserMatrix(const PageFrame& frame) {
    // Width and height of the unrotated box; at 90 and 270 the shown page is h wide and w high.
    const double w = frame.mediaBox.width();
    const double h = frame.mediaBox.height();
    const double x0 = frame.mediaBox.left();
    const double y0 = frame.mediaBox.top();
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    switch (frame.rotation) {
    case 90: // shown (sx, sy) -> user (w - sy, sx)
        a = 0, b = 1, c = -1, d = 0, e = w, f = 0;
        break;
    // Shown (sx, sy) -> user (w - sx, h - sy).
    case 180:
        a = -1, b = 0, c = 0, d = -1, e = w, f = h;
        break;
    case 270: // shown (sx, sy) -> user (sy, h - sx)
        a = 0, b = -1, c = 1, d = 0, e = 0, f = h;
        break;
    default:
        break;
    }
    // The box need not start at the origin, so its corner is added last. For a box 612 wide at
    // (10, 20), rotated by 90, the shown origin lands on (622, 20).
    return number(a) + ' ' + number(b) + ' ' + number(c) + ' ' + number(d) + ' ' + number(e + x0) +
           ' ' + number(f + y0) + " cm";
}

// Qt draws each page against its whole-point height; this lifts the drawing onto the exact one.
std::string liftFor(const CanvasPage& page) {
    // An exact height of 400.5 drawn against 401 gives a shift of -0.5.
    return "1 0 0 1 0 " + number(page.size.height() - page.qtHeight) + " cm\n";
}

QByteArray writtenPdf(QPDF& pdf) {
    pdf.getTrailer().removeKey("/Info");
    pdf.getRoot().removeKey("/Metadata");
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    // getBuffer hands over ownership; the bytes are copied into the QByteArray before the buffer
    // is freed.
    std::unique_ptr<Buffer> buffer(writer.getBuffer());
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                      qsizetype(buffer->getSize()));
}

std::string contentsOf(QPDFPageObjectHelper& page) {
    Pl_Buffer sink("overlay contents");
    page.pipeContents(&sink);
    std::unique_ptr<Buffer> buffer(sink.getBuffer());
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// The canvas page as a form XObject owned by `target`.
QPDFObjectHandle overlayForm(QPDF& target, QPDFPageObjectHelper& overlay, const CanvasPage& page) {
    // A page may have several content streams but a form has just one, so contentsOf joins them,
    // and the lift goes in front to move the whole drawing.
    QPDFObjectHandle form =
        QPDFObjectHandle::newStream(&target, liftFor(page) + contentsOf(overlay));
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", rectangle(QRectF(QPointF(0, 0), page.size)));
    QPDFObjectHandle resources = overlay.getAttribute("/Resources", false);
    // The resources belong to another document and cannot be referenced from this one without
    // being copied over.
    if (!resources.isNull()) dict.replaceKey("/Resources", target.copyForeignObject(resources));
    return form;
}

void addOverlay(QPDF& target, QPDFPageObjectHelper& page, QPDFObjectHandle form) {
    const PageFrame frame = frameOf(page);
    // Asking with true gives the page its own copy of a shared or inherited dictionary before it
    // is changed.
    QPDFObjectHandle resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.getObjectHandle().replaceKey("/Resources", resources);
    }
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) {
        xobjects = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
    }
    int suffix = 0;
    // A name not yet used in these resources, so that no existing entry is overwritten.
    const std::string name = resources.getUniqueResourceName("/Stapelmaus", suffix);
    xobjects.replaceKey(name, form);
    // The page's own drawing keeps its streams byte for byte; q/Q only fence its state in.
    page.addPageContents(QPDFObjectHandle::newStream(&target, "q\n"), true);
    // The first Q drops the transform and colours the page has set, so the matrix works from the
    // page's own user space.
    page.addPageContents(QPDFObjectHandle::newStream(&target, "\nQ\nq " + shownToUserMatrix(frame) +
                                                                  ' ' + name + " Do Q\n"),
                         false);
}

// The bytes of a plain file (a FIFO or device is never waited on), or nothing.
std::optional<QByteArray> pdfFile(const QString& path) {
    SafeFile::ReadResult file = SafeFile::read(path, SafeFile::Links::follow);
    if (file.status != SafeFile::ReadResult::ok) return std::nullopt;
    return std::move(file.bytes);
}

} // namespace

QSizeF PageFrame::shownSize() const {
    // A box of 612 x 792 rotated by 90 is shown as 792 x 612.
    return rotation == 90 || rotation == 270 ? mediaBox.size().transposed() : mediaBox.size();
}

QByteArray exactPdf(const QByteArray& canvasPdf, const QList<CanvasPage>& pages) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("canvas", canvasPdf.constData(), size_t(canvasPdf.size()));
        auto all = QPDFPageDocumentHelper(pdf).getAllPages();
        if (all.size() != size_t(pages.size())) return {};
        for (size_t i = 0; i < all.size(); ++i) {
            QPDFObjectHandle dict = all[i].getObjectHandle();
            // Without these boxes viewers fall back to the MediaBox; left in place they would keep
            // the rounded size.
            for (const char* box : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
                dict.removeKey(box);
            dict.replaceKey("/MediaBox",
                            rectangle(QRectF(QPointF(0, 0), pages[qsizetype(i)].size)));
            // Put in front and without q/Q, so the shift holds for all of the page's drawing.
            all[i].addPageContents(QPDFObjectHandle::newStream(&pdf, liftFor(pages[qsizetype(i)])),
                                   true);
        }
        return writtenPdf(pdf);
    } catch (const std::exception&) {
        return {};
    }
}

// No value means the file could not be read or parsed; a document without pages gives an empty
// list, so callers test for both.
std::optional<QList<PageFrame>> pageFrames(const QString& pdfPath) {
    try {
        // Declared first: the document reads from these bytes for as long as it lives.
        const auto bytes = pdfFile(pdfPath);
        if (!bytes) return std::nullopt;
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("label", bytes->constData(), size_t(bytes->size()));
        QList<PageFrame> frames;
        for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
            frames.append(frameOf(page));
        return frames;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QByteArray overlaidPdf(const QString& sourcePath, const QByteArray& canvasPdf,
                       const QList<CanvasPage>& canvasPages, const QList<int>& overlayIndex) {
    try {
        // Declared before the target document and so destroyed after it: copied resources may
        // still draw their stream data from here while the target is written.
        QPDF overlay;
        overlay.setSuppressWarnings(true);
        overlay.processMemoryFile("overlay", canvasPdf.constData(), size_t(canvasPdf.size()));
        auto overlayPages = QPDFPageDocumentHelper(overlay).getAllPages();

        // Declared first: the document reads from these bytes for as long as it lives.
        const auto bytes = pdfFile(sourcePath);
        if (!bytes) return {};
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("source", bytes->constData(), size_t(bytes->size()));
        auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
        // overlayIndex has one entry per source page, and a negative one leaves its page alone:
        // {0, -1, 1} puts canvas page 0 on the first page, nothing on the second and canvas page 1
        // on the third.
        if (pages.size() != size_t(overlayIndex.size())) return {};
        for (size_t i = 0; i < pages.size(); ++i) {
            const int index = overlayIndex[qsizetype(i)];
            if (index < 0) continue;
            if (size_t(index) >= overlayPages.size() || index >= canvasPages.size()) return {};
            addOverlay(pdf, pages[i],
                       overlayForm(pdf, overlayPages[size_t(index)], canvasPages[index]));
        }
        return writtenPdf(pdf);
    } catch (const std::exception&) {
        return {};
    }
}

bool saveFile(const QString& path, const QByteArray& bytes) {
    // write's result converts to true on failure, hence the negation: true from here means saved.
    return !SafeFile::write(path, bytes);
}

} // namespace Printing
