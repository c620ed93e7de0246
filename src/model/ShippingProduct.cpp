/*
 * Reads the facts of a postage product, such as its weight limit, price and letter size, out of
 * its display name. The readers that work by pattern go through capturedGroups(), which returns an
 * empty list when nothing matches, so they test the number of groups before they index into it.
 * Nothing is cached: detail() runs the weight and price readers anew at every call. matching()
 * works the other way round and picks a product from a list by a two-part key.
 */
#include "model/ShippingProduct.h"

#include "model/Text.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// Perl-style classes with Unicode word boundaries and blanks, as the service's names are
// German texts with umlauts.
constexpr auto patternOptions = QRegularExpression::UseUnicodePropertiesOption;

// Groups that took no part in the match are left out, so the result holds just the branch that
// matched. The weight pattern of maxGrams() has four groups, yet "31,5 kg" and "500 g" both arrive
// as two entries, figure and unit. An invalid pattern gives the same empty list as a name without
// a match.
QStringList capturedGroups(const QRegularExpression& pattern, const QString& name) {
    if (!pattern.isValid()) return {};
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return {};
    QStringList groups;
    for (int i = 1; i <= pattern.captureCount(); ++i)
        if (m.capturedStart(i) >= 0) groups.append(m.captured(i));
    return groups;
}

// Empty when the figure does not fit a signed 64-bit number, so an overlong run of digits never
// turns into a wrong limit.
std::optional<qint64> decimalInteger(const QString& digits) {
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

// In the id initializer the names mean the parameters, not the members. That matters because id is
// declared first and so is set before providerId and productId. The ids 12 and 345 give "12:345".
ShippingProduct::ShippingProduct(qint64 providerId, qint64 productId, QString name,
                                 QString provider)
    : id(QString::number(providerId) + u':' + QString::number(productId))
    , providerId(providerId)
    , productId(productId)
    , name(std::move(name))
    , provider(std::move(provider)) {
}

// The blanks around the hyphen are part of the separator, so a hyphen inside a word does not cut
// the name: "A-B - C" gives "A-B".
QString ShippingProduct::shortName() const {
    const qsizetype separator = name.indexOf(QStringLiteral(" - "));
    return separator < 0 ? name : name.left(separator);
}

QStringList ShippingProduct::match(const QString& pattern) const {
    return capturedGroups(QRegularExpression(pattern, patternOptions), name);
}

std::optional<qint64> ShippingProduct::maxGrams() const {
    // A kilogram figure may carry a decimal comma or point ("bis 31,5 kg"); a gram figure is
    // whole, so "1.000g" keeps the reading it always had.
    thread_local const QRegularExpression weight(
        QStringLiteral(R"((?:(\d+[.,]\d+)\s*(kg)|(\d+)\s*(kg|g))\b)"), patternOptions);
    const QStringList groups = capturedGroups(weight, name);
    if (groups.size() != 2) return std::nullopt;
    // Only the first branch of the pattern can capture a separator, so its presence tells that the
    // figure is a decimal one in kilograms. "31,5" becomes 31.5 and then 31500 grams.
    if (groups[0].contains(u',') || groups[0].contains(u'.')) {
        bool ok = false;
        const double kilograms = QString(groups[0]).replace(u',', u'.').toDouble(&ok);
        // Beyond 2^53 grams a double no longer holds every whole gram; no parcel weighs that.
        if (!ok || kilograms * 1000 >= 9007199254740992.0) return std::nullopt;
        // The product of a decimal fraction and 1000 can land just below the whole number;
        // rounding keeps the gram that a plain cast would cut off.
        return std::llround(kilograms * 1000);
    }
    const auto figure = decimalInteger(groups[0]);
    if (!figure) return std::nullopt;
    // "500 g" ends here with 500, while "2 kg" goes on to the multiplication and gives 2000.
    if (groups[1] != u"kg") return figure;
    // A kilogram figure whose grams do not fit 64 bits is no usable limit.
    qint64 grams = 0;
    if (__builtin_mul_overflow(*figure, qint64(1000), &grams)) return std::nullopt;
    return grams;
}

// Needs a comma and exactly two digits before the sign: "1,80 €" gives 1 + 80 / 100 = 1.8, while
// "2 €" has no match and gives no price.
std::optional<double> ShippingProduct::price() const {
    thread_local const QRegularExpression euro(QStringLiteral(R"((\d+),(\d{2})\s*€)"),
                                               patternOptions);
    const QStringList groups = capturedGroups(euro, name);
    if (groups.size() != 2) return std::nullopt;
    bool eurosOk = false, centsOk = false;
    const double euros = groups[0].toDouble(&eurosOk);
    const double cents = groups[1].toDouble(&centsOk);
    if (!eurosOk || !centsOk) return std::nullopt;
    return euros + cents / 100;
}

std::optional<ShippingProduct::Dims> ShippingProduct::maxDims() const {
    const QString s = shortName().toLower();
    if (s.contains(u"standardbrief")) return Dims{23.5, 12.5, 0.5};
    if (s.contains(u"kompaktbrief")) return Dims{23.5, 12.5, 1.0};
    if (s.contains(u"großbrief")) return Dims{35.3, 25.0, 2.0};
    // The kind of letter comes from the short name, but isInternational() searches the full name,
    // so the word also counts after the " - ". An international maxi letter gets no size limits.
    if (s.contains(u"maxibrief") && !isInternational()) return Dims{35.3, 25.0, 5.0};
    return std::nullopt;
}

// A part that cannot be read is left out together with its separator, and the text is empty when
// both are missing. Format::fixed2() writes a decimal point in every locale, so the replacement by
// a comma is reliable.
QString ShippingProduct::detail() const {
    QStringList parts;
    if (const auto grams = maxGrams())
        parts.append(QStringLiteral("bis ") + QString::number(*grams) + QStringLiteral(" g"));
    if (const auto euros = price())
        parts.append(Format::fixed2(*euros).replace(u'.', u',') + QStringLiteral(" €"));
    return parts.join(QStringLiteral(" · "));
}

bool ShippingProduct::isInternational() const {
    return name.contains(QStringLiteral("international"), Qt::CaseInsensitive);
}

std::optional<ShippingProduct> ShippingProduct::matching(const QList<ShippingProduct>& products,
                                                         const QString& key) {
    // Empty pieces are dropped before the count, so ":7" and "34:" are refused. Without that an
    // empty piece would match every product, as every text ends with the empty one.
    const QStringList pieces = key.split(u':', Qt::SkipEmptyParts);
    if (pieces.size() != 2) return std::nullopt;
    // The order of the list decides when several products fit. The key "34:7" finds a product with
    // the ids 1200034 and 9000007; a piece longer than the id it is compared with never fits.
    for (const ShippingProduct& p : products) {
        // Long ids of the service end in their short form, so a suffix finds either.
        if (QString::number(p.providerId).endsWith(pieces[0]) &&
            QString::number(p.productId).endsWith(pieces[1]))
            return p;
    }
    return std::nullopt;
}

// Covers the same five members that the defaulted operator== compares, so equal products have
// equal hashes.
size_t qHash(const ShippingProduct& p, size_t seed) {
    return qHashMulti(seed, p.id, p.providerId, p.productId, p.name, p.provider);
}
