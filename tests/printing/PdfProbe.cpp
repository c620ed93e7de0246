/*
 * Answers questions about a PDF by running pdfinfo, pdftotext or pdftoppm and reading what they
 * give back. Text answers come from standard output: info feeds pageCount and mediaBox, which pick
 * one line by pattern, and words feeds wordsOnPage. Only render goes through a file. No result is
 * kept, so a PDF rewritten between two calls is read afresh.
 */
#include "PdfProbe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace PdfProbe {

namespace {

// Blocks for up to 60 seconds. Exit status and error output are not passed on, so a tool that
// cannot start shows up as empty bytes.
QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

} // namespace

QString info(const QString& pdf, int page) {
    QStringList arguments{QStringLiteral("-box")};
    // With a page range, pdfinfo puts "Page N" before its box lines, which mediaBox relies on;
    // page 0 leaves the range out.
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    arguments << pdf;
    return QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), arguments));
}

int pageCount(const QString& pdf) {
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const auto match = pages.match(info(pdf));
    // -1 means that no "Pages:" line came, as when the tool did not run.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString mediaBox(const QString& pdf, int page) {
    const QRegularExpression box(QStringLiteral("^Page\\s+%1 MediaBox:\\s+(.*)$").arg(page),
                                 QRegularExpression::MultilineOption);
    const auto match = box.match(info(pdf, page));
    // pdfinfo pads its columns with blanks; simplified() leaves one between the numbers.
    return match.hasMatch() ? match.captured(1).simplified() : QString();
}

QList<Word> words(const QString& pdf) {
    QXmlStreamReader xml(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    QList<Word> result;
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            // Taken before readElementText(), which moves the reader on to the word's end tag.
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            result.append(
                Word{xml.readElementText(), QRectF(QPointF(x0, y0), QPointF(x1, y1)), page});
        }
    }
    return result;
}

QList<Word> wordsOnPage(const QString& pdf, int page) {
    QList<Word> result;
    for (const Word& word : words(pdf))
        if (word.page == page) result.append(word);
    return result;
}

QString text(const QString& pdf) {
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
}

QImage render(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
             QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-singlefile"), pdf, base});
    // With -singlefile, pdftoppm adds just ".png" to the base name. The image is loaded before dir
    // goes and deletes the file; without a file it is null.
    return QImage(base + QStringLiteral(".png"));
}

} // namespace PdfProbe
