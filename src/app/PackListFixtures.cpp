/*
 * Builds the entries and pictures that the pack-list modes render. The stress entry is made up
 * from scratch around a base address, while the monochrome fixture reworks demo entries that are
 * passed in. hasWebImages looks through finished entries and so decides whether a list needs
 * downloads before it can be rendered.
 */
#include "app/PackListFixtures.h"

#include <QColor>

namespace PackListFixtures {

QString appendPathComponent(const QUrl& base, const QString& component) {
    QUrl url = base;
    QString path = url.path();
    // Keeps exactly one slash at the join: the paths "/pics" and "/pics/" both give
    // "/pics/image-0.png" for the component "image-0.png". An empty path becomes "/image-0.png".
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    url.setPath(path + component);
    return url.toString();
}

JournalEntry stressEntry(const QUrl& baseUrl, const QDateTime& now) {
    JournalEntry entry;
    entry.id = 9001;
    entry.code = QStringLiteral("HTTP-STRESS");
    entry.day = now.toString(QStringLiteral("yyyy-MM-dd"));
    entry.seq = 1;
    entry.number = QStringLiteral("STRESS-9001");
    entry.shop = QStringLiteral("Fixture");
    entry.recipient = QStringLiteral(
        "Eine sehr lange Empfängerin mit einem besonders langen Namen für den Umbruch");
    entry.place = QStringLiteral("Sehr langer Ort mit zusätzlicher Ortsbeschreibung");
    entry.product = QStringLiteral("Großbrief mit Langtext");
    for (int n = 0; n < 40; ++n) {
        JournalItem item;
        // Quantities cycle through 1, 2 and 3: n = 0 gives 1, n = 2 gives 3, n = 3 gives 1 again.
        item.qty = QString::number(n % 3 + 1);
        item.title = QStringLiteral("Stressartikel %1 mit langem Variantentext").arg(n);
        item.detail = QStringLiteral("Farbe Gold · Format quer · Zusatz %1").arg(n);
        item.image = appendPathComponent(baseUrl, QStringLiteral("image-%1.png").arg(n));
        item.attrs = QStringList{QStringLiteral("Farbe Gold")};
        // Forty letters without a space or hyphen in the middle, so the layout cannot break the
        // text at a word boundary there.
        item.sku = QStringLiteral("SKU-") + QStringLiteral("LONG").repeated(10) +
                   QStringLiteral("-%1-ABCDEFG").arg(n);
        entry.items << item;
    }
    // A 41st item whose picture name lies outside the image-0 to image-39 series.
    JournalItem missing;
    missing.qty = QStringLiteral("1");
    missing.title = QStringLiteral("Fehlendes Bild");
    missing.detail = QStringLiteral("404 bleibt Platzhalter");
    missing.image = appendPathComponent(baseUrl, QStringLiteral("missing.png"));
    missing.sku = QStringLiteral("MISSING-404");
    entry.items << missing;
    entry.notes = {
        QStringLiteral(
            "Dies ist eine extrem lange Notiz, die sich über mehrere Zeilen erstrecken muss und "
            "dabei innerhalb der Seitenbreite bleiben soll. ") +
        QStringLiteral("Notizwort ").repeated(18)};
    entry.boughtAt = now;
    return entry;
}

Monochrome monochrome(const QList<JournalEntry>& demoEntries) {
    Monochrome fixture;
    QImage red(80, 80, QImage::Format_ARGB32);
    red.fill(QColor(Qt::red));
    fixture.images.insert(colorImageKey, red);
    for (const JournalEntry& demo : demoEntries) {
        JournalEntry entry = demo;
        // The entry starts as a full copy, so what should not carry over has to be cleared one by
        // one.
        entry.mergedIds.reset();
        entry.envelope.reset();
        entry.items.clear();
        for (const JournalItem& demoItem : demo.items) {
            // Built anew rather than copied: a field of JournalItem that is not assigned here
            // keeps its default.
            JournalItem item;
            item.qty = QStringLiteral("3");
            // Matches the key inserted above; the renderer finds the picture by this text, without
            // a download.
            item.image = colorImageKey;
            item.title = demoItem.title;
            item.detail = demoItem.detail;
            item.attrs = demoItem.attrs;
            item.sku = demoItem.sku;
            entry.items << item;
        }
        fixture.entries << entry;
    }
    return fixture;
}

bool hasWebImages(const QList<JournalEntry>& entries) {
    for (const JournalEntry& entry : entries) {
        for (const JournalItem& item : entry.items) {
            // An item without a picture is passed over. The comparison is case-sensitive, so a
            // scheme in capitals does not count as a web picture.
            if (item.image && (item.image->startsWith(QLatin1String("http://")) ||
                               item.image->startsWith(QLatin1String("https://")))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace PackListFixtures
