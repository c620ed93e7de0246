#include "PdfFixtures.h"

#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace PdfFixtures {

void write(const QString& path, const QList<Page>& pages) {
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle font = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFPageDocumentHelper document(pdf);
    for (const Page& page : pages) {
        const QRectF& box = page.mediaBox;
        const std::string contents =
            QStringLiteral("BT /F1 12 Tf %1 %2 Td (%3) Tj ET 0 0 1 RG %1 %2 m %4 %5 l S\n")
                .arg(box.x() + 20)
                .arg(box.y() + box.height() / 2)
                .arg(page.text)
                .arg(box.right() - 20)
                .arg(box.y() + 10)
                .toStdString();
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        dict.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                                         box.x(), box.y(), box.right(), box.y() + box.height())));
        if (page.rotate) dict.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotate));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F1", font);
        resources.replaceKey("/Font", fonts);
        dict.replaceKey("/Resources", resources);
        dict.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, contents));
        document.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
    }
    const QByteArray fileName = path.toLocal8Bit();
    QPDFWriter writer(pdf, fileName.constData());
    writer.write();
}

QList<QList<QByteArray>> contentStreams(const QString& path) {
    QPDF pdf;
    const QByteArray fileName = path.toLocal8Bit();
    pdf.processFile(fileName.constData());
    QList<QList<QByteArray>> result;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        QList<QByteArray> streams;
        for (auto& stream : page.getPageContents()) {
            auto data = stream.getStreamData(qpdf_dl_generalized);
            streams.append(QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                                      qsizetype(data->getSize())));
        }
        result.append(streams);
    }
    return result;
}

} // namespace PdfFixtures
