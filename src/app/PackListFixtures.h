#pragma once

#include "model/Journal.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QUrl>

// Article pictures of a pack list by the item's image text, exactly as stored.
using PackListImages = QHash<QString, QImage>;

// The fixed pack lists that the command-line modes render.
namespace PackListFixtures {

// One long entry with 40 pictures served under `baseUrl` and one that is missing there, to
// load the renderer with long texts, many rows and failed downloads.
JournalEntry stressEntry(const QUrl& baseUrl, const QDateTime& now = QDateTime::currentDateTime());

// `base` with one more path component, as its absolute text.
QString appendPathComponent(const QUrl& base, const QString& component);

// The key of the one picture of the monochrome fixture.
inline const QString colorImageKey = QStringLiteral("fixture-color");

// The demo entries with every article at quantity 3 and the same red picture, for checking
// that a list rendered without colour has no colour left.
struct Monochrome {
    QList<JournalEntry> entries;
    PackListImages images;
};
Monochrome monochrome(const QList<JournalEntry>& demoEntries);

// The first item picture given as a web address (http:// or https://), if any.
bool hasWebImages(const QList<JournalEntry>& entries);

} // namespace PackListFixtures
