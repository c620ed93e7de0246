#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// Links that come from the service (tracking pages, article images) are opened or fetched
// later, so only absolute http and https links with a host are taken; anything else (a
// file, a script, a relative path) counts as no link.
namespace Links {
std::optional<QUrl> webLink(const QString& text);
} // namespace Links
