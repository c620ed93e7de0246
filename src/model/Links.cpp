#include "model/Links.h"

namespace Links {

std::optional<QUrl> webLink(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // Tolerant parsing: a blank in a shop's image address is encoded, not a reason to refuse.
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

} // namespace Links
