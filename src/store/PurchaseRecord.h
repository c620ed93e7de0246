#pragma once

#include "model/Journal.h"
#include "model/Json.h"
#include "model/JsonRead.h"
#include "model/Order.h"
#include "model/Shipment.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One label purchase from the moment before its request leaves until every step it brings is
// done: the parcel with all its orders, the product, the shipments each order had, the label
// once it is known, and which steps are on disk. Kept in the data folder, so that no crash,
// failed save, later Return, reload or restart buys the label a second time unseen or leaves
// a paid label outside the history, the journal and the window.
struct PurchaseRecord {
    // The list's file in the data folder.
    static QString fileName() { return QStringLiteral("unklare-labelkaeufe.json"); }

    // The steps of a purchase. The label is printed once its file, journal and history are
    // on disk; the members are set shipped after the print, from the record.
    enum class Step { noted, answered, labelFile, journal, history, membersShipped, printed, gone };

    // One of the parcel's orders other than its owner.
    struct Member {
        qint64 id = 0;
        QString number;
        // The ids of the shipments the order had before the purchase (OrderShipment::id).
        QStringList knownShipments;

        JsonValue toJson() const;
        static Member read(const JsonValue& json, JsonRead::CodingPath& path);
    };

    // The owner: the order the label is bought for.
    qint64 orderId = 0;
    QString number;
    QList<Member> members;
    // Whom the parcel goes to, and the product bought: what the history and the pack list
    // show of a label found later, when the order is no longer loaded.
    std::optional<QString> recipient;
    std::optional<QString> productId;
    std::optional<QString> productName;
    // When the purchase was sent.
    QDateTime at;
    // The ids of the shipments the owner had before the purchase (OrderShipment::id).
    QStringList knownShipments;
    // Whatever the answer said of the shipment.
    std::optional<QString> shippingId;
    std::optional<QString> trackingUrl;
    std::optional<QString> carrier;
    // The number of a shipment the service showed that the order did not have before
    // (empty text: one without a number).
    std::optional<QString> found;
    // The pack-list and history entries of the parcel as they stood before the purchase,
    // with every order and article; the label and the pack code are filled in when they are
    // recorded. Absent in lists written before they were kept.
    std::optional<JournalEntry> journalEntry;
    std::optional<Shipment> shipment;

    // The steps done.
    bool answered = false;
    // The label's file in "labels" once it is written there.
    std::optional<QString> labelFile;
    bool journalWritten = false;
    bool historyWritten = false;
    bool printed = false;
    // The members still to be set shipped in the service.
    QList<qint64> toShip;
    // The order was cancelled in the service after its label was bought, with the seller's
    // yes: the label is never printed here and no member is set shipped. Absent in older lists.
    bool cancelled = false;

    // Why the service could not be asked the last time; not stored.
    QString checkFailure;

    // Whether a label is known to exist in the service: the service answered with one (with
    // or without a shipping id), or a check found one.
    bool labelExists() const { return answered || found || shippingId || trackingUrl || labelFile; }
    // A label stored here that has not reached the printer: its parcel waits for a reprint.
    bool awaitsReprint() const { return labelFile && !printed && !cancelled; }
    // Whether the service may have bought a label that nobody has seen yet.
    bool unclear() const { return !labelExists(); }
    // A label the seller must print in the service: known to be bought, without a file here,
    // and neither confirmed ("Gesehen") nor given up with its cancelled order.
    bool printElsewhere() const { return labelExists() && !labelFile && !printed && !cancelled; }
    // A label known to be bought that will not reach the paper here any more: printed, seen
    // to be printed in the service, or its order cancelled.
    bool settled() const { return labelExists() && (printed || cancelled); }
    // Every step done: the record may go.
    bool done() const {
        return labelExists() && journalWritten && historyWritten && (printed || cancelled) &&
               toShip.isEmpty();
    }
    // The parcel's orders: the owner first, then the members.
    QList<qint64> orderIds() const;
    static QList<qint64> orderIdsOf(const Order& parcel);
    bool covers(qint64 id) const { return orderIds().contains(id); }
    // The shipments an order had before the purchase.
    QStringList knownShipmentsOf(qint64 id) const;
    // The shipments of `now` that the order did not have (each known id matches once).
    QList<OrderShipment> newShipments(qint64 id, const QList<OrderShipment>& now) const;
    QList<OrderShipment> newShipments(const QList<OrderShipment>& now) const {
        return newShipments(orderId, now);
    }
    // Why the parcel needs the seller, in German.
    QString reason() const;
    // How the purchase names its order: the number, else the recipient, else the id.
    QString orderName() const;
    // The notice of a label that was bought and must be printed in the service.
    QString printInBillbeeText() const;
    // The notice of a label stored here that never reached the printer.
    QString unprintedText() const;
    // The title of its label's print job: the file and the moment of the purchase, which no
    // other purchase shares, so that a start after a crash finds the job again.
    QString printJobTitle() const;
    // The history entry of the label, as far as the record knows it.
    Shipment historyEntry() const;

    JsonValue toJson() const;
    static PurchaseRecord read(const JsonValue& json, JsonRead::CodingPath& path);
    // The stored file: the records and, while a damaged list waits for the seller to confirm
    // it, what the window says of it (every purchase asks the service first until then).
    static QByteArray encodeList(const QList<PurchaseRecord>& list,
                                 const QString& damagedNotice = {});
    // Throws DecodingError.
    static QList<PurchaseRecord> decodeList(QByteArrayView json);

    // A stored list read entry by entry: every readable entry is kept.
    struct ReadList {
        QList<PurchaseRecord> entries;
        // Entries that could not be read.
        int unreadable = 0;
        // The text is no list at all (cut, damaged, something else).
        bool broken = false;
        // The notice of a damaged list the seller has not confirmed yet; empty when none.
        QString damagedNotice;
    };
    static ReadList readList(QByteArrayView json);
};
