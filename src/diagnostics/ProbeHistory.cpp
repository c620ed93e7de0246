#include "client/AppError.h"
#include "client/Billbee.h"
#include "diagnostics/Probes.h"
#include "model/Models.h"
#include "model/SafeFile.h"
#include "store/HistoryTail.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace {

const QString historyName = QStringLiteral("brunsel.json");
const QString backupSuffix = QStringLiteral(".vor-abgleich");
constexpr qint64 windowLeadSeconds = 1'814'400;
constexpr qint64 defaultCount = 20;
constexpr int maxListedEntries = 50;

QByteArray readFile(const QString& path) {
    // Refused by its size before a byte is read, as the application refuses it.
    SafeFile::ReadResult file =
        SafeFile::read(path, SafeFile::Links::refuse, Store::historyReadLimit);
    if (file.status != SafeFile::ReadResult::ok)
        throw AppError(QStringLiteral("Historie nicht lesbar (") + QFileInfo(path).fileName() +
                       QStringLiteral("): ") +
                       (file.status == SafeFile::ReadResult::missing
                            ? QStringLiteral("nicht gefunden")
                            : file.error));
    return std::move(file.bytes);
}

// The history with the purchases its last rewrite does not hold yet, taken in from the tail
// file in memory only: the tail file is the application's to empty.
struct History {
    QList<Shipment> shipments;
    // Lines of the tail that did not read: their purchases are missing here.
    int unreadableLines = 0;
};

History readHistory(const QString& path) {
    History history;
    try {
        history.shipments = Shipment::decodeList(readFile(path));
    } catch (const DecodingError& error) {
        throw AppError(QStringLiteral("Historie nicht lesbar (") + QFileInfo(path).fileName() +
                       QStringLiteral("): ") + QString::fromUtf8(error.what()));
    }
    const QFileInfo file(path);
    // Refused by the history's own limit, as the application refuses it.
    const HistoryTail::Contents tail = HistoryTail::read(
        file.dir().filePath(HistoryTail::fileName(file.fileName())), Store::historyReadLimit);
    if (tail.error)
        throw AppError(QStringLiteral("Nachtrag der Historie nicht lesbar (") +
                       HistoryTail::fileName(file.fileName()) + QStringLiteral("): ") +
                       *tail.error);
    HistoryTail::takeIn(history.shipments, tail.shipments);
    history.unreadableLines = tail.unreadableLines;
    return history;
}

// Replaces the file in one step: a failed write leaves the old one.
void writeAtomically(const QString& path, const QByteArray& bytes) {
    if (const auto error = SafeFile::write(path, bytes))
        throw AppError(QFileInfo(path).fileName() +
                       QStringLiteral(" konnte nicht geschrieben werden: ") + *error);
}

QString recipientOf(const Order& order) {
    const QString name = order.address.name();
    return name.isEmpty() ? order.address.company : name;
}

using ShippingIndex = QHash<QString, BBOrder>;

ShippingIndex indexByShippingId(const QList<BBOrder>& orders) {
    ShippingIndex index;
    for (const BBOrder& order : orders) {
        const auto refs = lenientValue(order.shippingIds);
        if (!refs) continue;
        for (const BBOrder::ShippingRef& ref : *refs) {
            if (ref.shippingId && !ref.shippingId->isEmpty()) index.insert(*ref.shippingId, order);
        }
    }
    return index;
}

// What an imported entry lacks, taken from its order; entries with a number stay as they are.
Shipment backFilled(const Shipment& entry, const ShippingIndex& index,
                    const QList<ShippingProduct>& products, int& filled) {
    if (!entry.number.isEmpty() || !entry.shippingId || entry.shippingId->isEmpty() ||
        !index.contains(*entry.shippingId))
        return entry;
    ++filled;
    const Order order(index.value(*entry.shippingId));
    const auto product = ShippingProduct::matching(products, entry.productId);
    Shipment result = entry;
    result.orderId = order.id;
    result.number = order.number;
    result.recipient = recipientOf(order);
    if (!entry.carrier || entry.carrier->isEmpty())
        result.carrier = product ? std::optional<QString>(product->provider) : std::nullopt;
    if (entry.productName.isEmpty())
        result.productName = product ? product->shortName() : QString();
    if (!entry.weightGrams) result.weightGrams = order.weightGrams;
    result.shop = order.shop;
    QStringList lines;
    for (const OrderItem& item : order.items)
        lines << item.line();
    result.items = lines;
    return result;
}

QCoro::Task<int> probe(qint64 count, bool write, ProbeSetup setup) {
    const auto& say = setup.say;
    const std::optional<Credentials> credentials = co_await setup.credentials();
    if (!credentials || !credentials->isComplete()) {
        say(QStringLiteral(
            "Keine Zugangsdaten im Schlüsselbund – bitte in den Einstellungen anmelden."));
        co_return 1;
    }
    const QString historyPath = setup.dataFolder + u'/' + historyName;
    const History read = readHistory(historyPath);
    if (read.unreadableLines > 0)
        say(QStringLiteral("Nachtrag der Historie (%1): %2 Zeile(n) konnten nicht gelesen werden "
                           "und fehlen hier.")
                .arg(HistoryTail::fileName(historyName))
                .arg(read.unreadableLines));
    const QList<Shipment>& history = read.shipments;
    QList<Shipment> sorted = history;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Shipment& a, const Shipment& b) { return a.boughtAt < b.boughtAt; });
    const QList<Shipment> probed =
        count >= sorted.size() ? sorted : sorted.mid(sorted.size() - qsizetype(count));
    if (history.isEmpty()) {
        say(QStringLiteral("Historie ist leer."));
        co_return 0;
    }
    if (probed.isEmpty()) {
        say(QStringLiteral("Anzahl 0: es wird nichts geprüft und nichts geschrieben."));
        co_return 0;
    }
    const QDateTime windowStart = probed.first().boughtAt.addSecs(-windowLeadSeconds);

    if (write) {
        const QString backupPath = historyPath + backupSuffix;
        const QString backupName = historyName + backupSuffix;
        if (SafeFile::isSpecial(backupPath)) {
            // A link, folder or device there is no backup: the rewrite would go ahead without one.
            throw AppError(backupName +
                           QStringLiteral(" ist keine gewöhnliche Datei – es wurde nichts "
                                          "geschrieben."));
        } else if (SafeFile::stampOf(backupPath).exists) {
            say(QStringLiteral("Sicherung liegt schon da: ") + backupName);
        } else {
            writeAtomically(backupPath, readFile(historyPath));
            say(QStringLiteral("Sicherung angelegt: ") + backupName);
        }
    }

    Billbee client(setup.billbee);
    const QList<ShippingProduct> products = co_await client.shippingProducts(*credentials);
    say(QStringLiteral("Historie: %1 Sendungen, geprüft werden die %2 neuesten.")
            .arg(history.size())
            .arg(probed.size()));
    say(QStringLiteral("Lade Bestellungen ab ") +
        windowStart.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")) +
        QStringLiteral(" …"));
    const QList<BBOrder> orders = co_await client.orders({}, windowStart, *credentials);
    const ShippingIndex index = indexByShippingId(orders);
    say(QStringLiteral("%1 Bestellungen geladen, %2 davon mit Sendungsnummer.")
            .arg(orders.size())
            .arg(index.size()));
    say(QString());

    const bool listEntries = probed.size() <= maxListedEntries;
    int matches = 0;
    for (auto it = probed.crbegin(); it != probed.crend(); ++it) {
        const Shipment& entry = *it;
        const QString shippingId = entry.shippingId.value_or(QString());
        const QString shown = shippingId.isEmpty() ? QStringLiteral("–") : shippingId;
        const bool found = !shippingId.isEmpty() && index.contains(shippingId);
        if (found) ++matches;
        if (!listEntries) continue;
        if (!found) {
            say(entry.dayText() + QStringLiteral("  ") + shown +
                QStringLiteral("  keine Bestellung gefunden"));
            continue;
        }
        const auto product = ShippingProduct::matching(products, entry.productId);
        const QString productText =
            product
                ? product->provider + QStringLiteral(" · ") + product->shortName()
                : QStringLiteral("Versandart ") + entry.productId + QStringLiteral(" unbekannt");
        const Order order(index.value(shippingId));
        say(entry.dayText() + QStringLiteral("  ") + shown + QStringLiteral("  ") + productText);
        say(QStringLiteral("   Bestellung ") + order.number + QStringLiteral(" · ") +
            recipientOf(order) + QStringLiteral(" · ") + order.place());
        for (const OrderItem& item : order.items)
            say(QStringLiteral("      ") + item.line());
    }
    say(QString());
    say(QStringLiteral("Ergebnis: %1 von %2 Sendungen ließen sich einer Bestellung zuordnen.")
            .arg(matches)
            .arg(probed.size()));

    if (!write) {
        say(QStringLiteral("Es wurde nichts geschrieben."));
        co_return 0;
    }
    // Read again right before writing, so that shipments added meanwhile are kept.
    const QList<Shipment> current = readHistory(historyPath).shipments;
    QList<Shipment> result;
    int filled = 0;
    for (const Shipment& entry : current)
        result << backFilled(entry, index, products, filled);
    const QByteArray text = Shipment::encodeList(result);
    // What is written must read back whole, or the next start would find an empty history.
    try {
        if (Shipment::decodeList(text).size() != result.size()) throw DecodingError({}, {});
    } catch (const DecodingError&) {
        throw AppError(
            historyName +
            QStringLiteral(" ließe sich nicht zurücklesen – es wurde nichts geschrieben."));
    }
    writeAtomically(historyPath, text);
    say(QStringLiteral("%1 Zeilen ergänzt und %2 geschrieben.").arg(filled).arg(historyName));
    co_return 0;
}

} // namespace

namespace ProbeHistory {

Arguments parse(const QStringList& arguments) {
    Arguments parsed;
    parsed.write = arguments.contains(QStringLiteral("--write"));
    const qsizetype at = arguments.indexOf(QStringLiteral("--probe-history"));
    const QString given = at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
    if (given.isEmpty() || given.startsWith(QStringLiteral("--"))) {
        parsed.count = parsed.write ? std::numeric_limits<qint64>::max() : defaultCount;
        return parsed;
    }
    // A plain decimal integer and nothing else: "abc", "1e3" or a number beyond 64 bits is
    // refused, never read as "all".
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 value = plain.match(given).hasMatch() ? given.toLongLong(&ok, 10) : 0;
    if (!ok) {
        parsed.problem = QStringLiteral("FEHLER: Die Anzahl muss eine ganze Zahl sein: ") + given;
    } else if (value < 0) {
        parsed.problem = QStringLiteral("FEHLER: Die Anzahl muss 0 oder größer sein.");
    } else {
        parsed.count = value;
    }
    return parsed;
}

QCoro::Task<int> run(QStringList arguments, ProbeSetup setup) {
    const Arguments parsed = parse(arguments);
    if (!parsed.count) {
        setup.say(parsed.problem);
        co_return 1;
    }
    // The rewrite must not race a running application's own saves of the history.
    if (parsed.write && setup.holdDataFolder && !setup.holdDataFolder()) {
        setup.say(QStringLiteral("FEHLER: Stapelmaus läuft gerade – bitte beenden und die Probe "
                                 "dann wiederholen. Es wurde nichts geschrieben."));
        co_return 1;
    }
    std::optional<QString> failure;
    int status = 1;
    try {
        status = co_await probe(*parsed.count, parsed.write, setup);
    } catch (const std::exception& error) {
        const auto* app = dynamic_cast<const AppError*>(&error);
        failure = app ? app->message : QString::fromUtf8(error.what());
    }
    if (failure) {
        setup.say(QStringLiteral("FEHLER: ") + *failure);
        co_return 1;
    }
    co_return status;
}

} // namespace ProbeHistory
