/*
 * Turns a country code into its German name through ICU and remembers the answer under the exact
 * code given. Input that is no plain code, or that ICU cannot name, comes back unchanged. The
 * cache has no lock, so calls belong on one thread.
 */
#include "ui/main/RegionNames.h"

#include <QHash>
#include <unicode/uloc.h>

namespace RegionNames {

QString german(const QString& code) {
    static QHash<QString, QString> cache;
    const auto found = cache.constFind(code);
    if (found != cache.cend()) {
        return *found;
    }
    QString name = code;
    bool plainCode = !code.isEmpty() && code.size() <= 3;
    for (const QChar c : code) {
        plainCode = plainCode && c.isLetterOrNumber() && c.unicode() < 128;
    }
    // One to three ASCII letters or digits pass, so no separator can add further locale parts:
    // "at" becomes "und_AT".
    if (plainCode) {
        const QByteArray locale = "und_" + code.toUpper().toLatin1();
        UChar buffer[128];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            uloc_getDisplayCountry(locale.constData(), "de", buffer, 128, &status);
        // ICU answers with the code itself for regions it does not know.
        if (U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING && length > 0) {
            const QString shown =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
            if (shown.compare(code, Qt::CaseInsensitive) != 0) {
                name = shown;
            }
        }
    }
    // Misses are stored too, so an unknown code asks ICU once.
    cache.insert(code, name);
    return name;
}

} // namespace RegionNames
