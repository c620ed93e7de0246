#include "ui/theme/BrandFont.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace BrandFont {
namespace {

QFont make(const QString& family, bool available, qreal pixelSize, QFont::Weight weight) {
    QFont font = available ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Pixel sizes take fractions only through the point size; whole pixels are exact.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

bool familyAvailable(const QString& family) {
    if (!QFontDatabase::hasFamily(family)) {
        return false;
    }
    // hasFamily also answers for aliases; the font actually matched must carry the name.
    QFont probe(family, 12);
    probe.setStyleStrategy(QFont::NoFontMerging);
    return QFontInfo(probe).family().compare(family, Qt::CaseInsensitive) == 0;
}

bool hasDisplay() {
    static const bool available = familyAvailable(QString::fromLatin1(displayFamily));
    return available;
}

bool hasBody() {
    static const bool available = familyAvailable(QString::fromLatin1(bodyFamily));
    return available;
}

QFont display(qreal pixelSize, QFont::Weight weight) {
    return make(QString::fromLatin1(displayFamily), hasDisplay(), pixelSize, weight);
}

QFont body(qreal pixelSize, QFont::Weight weight) {
    return make(QString::fromLatin1(bodyFamily), hasBody(), pixelSize, weight);
}

} // namespace BrandFont
