// Rendering a long pack list and stamping a label, as the packing table meets them.
#include "printing/PackList.h"
#include "printing/Printing.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times two printing calls on made-up data: writing a pack list of 300 entries as PDF, and
// stamping a code on a label PDF. entries() builds the list and also fills the caller's image map,
// so packListPDF gets both from one call. Each benchmark prepares its input before its loop, which
// keeps that work out of the measured time, and writes to a temporary folder that goes away when
// the function returns.
QList<JournalEntry> entries(int count, Printing::ImageMap& images) {
    QList<JournalEntry> result;
    for (int i = 0; i < count; ++i) {
        JournalEntry entry;
        entry.code = QStringLiteral("MI-%1").arg(i + 1);
        entry.recipient = QStringLiteral("Erika Mustermann");
        entry.place = QStringLiteral("12345 Musterstadt");
        entry.product = QStringLiteral("Großbrief - 500g - 1,80€");
        entry.notes = {QStringLiteral("Bitte als Geschenk verpacken")};
        for (int j = 0; j < 3; ++j) {
            JournalItem item;
            item.qty = j == 0 ? QStringLiteral("1") : QStringLiteral("2");
            item.title = QStringLiteral("Notizbuch A6 mit Lesezeichen aus Baumwolle, Farbe Ocker");
            item.detail = QStringLiteral("Farbe: Ocker · Größe: A6");
            item.sku = QStringLiteral("NB-A6-OCK-%1").arg(j);
            // Addresses repeat every 20 entries: entry 20's first item gives (20 * 3 + 0) % 60 =
            // 0, like entry 0's. The 900 items of 300 entries thus share 60 pictures.
            const QString image =
                QStringLiteral("https://bilder.example/%1.png").arg((i * 3 + j) % 60);
            if (!images.contains(image)) {
                QImage picture(400, 300, QImage::Format_RGB32);
                // With a map that starts empty, this runs only while i * 3 + j is below 60, so the
                // hues are 0 to 59, one per picture.
                picture.fill(QColor::fromHsv((i * 3 + j) % 360, 160, 220));
                images.insert(image, picture);
            }
            item.image = image;
            entry.items.append(item);
        }
        result.append(entry);
    }
    return result;
}

void packList300(benchmark::State& state) {
    QTemporaryDir dir;
    Printing::ImageMap images;
    const QList<JournalEntry> list = entries(300, images);
    const QString path = dir.filePath(QStringLiteral("Packliste.pdf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(Printing::packListPDF(list, path, images, true));
}
// The fixed count replaces the library's own choice of how many rounds to run.
BENCHMARK(packList300)->Unit(benchmark::kMillisecond)->Iterations(3);

void stampLabel(benchmark::State& state) {
    QTemporaryDir dir;
    const QString label = dir.filePath(QStringLiteral("label.pdf"));
    // Made once, so every round stamps the same source file and passes the same output path.
    Printing::testPDF(PaperSize{QStringLiteral("w288h432"), QString(), 288, 432}, label);
    const QString copy = dir.filePath(QStringLiteral("_druck.pdf"));
    for (auto _ : state)
        Printing::stamped(label, QStringLiteral("MI-17"), copy);
}
BENCHMARK(stampLabel)->Unit(benchmark::kMillisecond);

} // namespace
