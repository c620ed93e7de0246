#pragma once

#include "store/Store.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The parcels and what follows from them alone. The window reads the queue lists, the block
// reasons and the siblings of every card after each change, which would merge the groups and
// check every address a thousand times over; this keeps that work once per change of the
// state it comes from.
//
// The snapshots share their data with the store's own containers, so checking that nothing
// changed is a pointer test until the store writes one of them (which detaches it).
struct Store::QueueCache {
    QList<Order> orders;
    QMap<qint64, QList<qint64>> combined;
    // The parcels whose stored label waits for its reprint, owner to members, as bought.
    QMap<qint64, QList<qint64>> reprints;

    QList<Order> parcels;
    // Position of the first parcel with an id.
    QHash<qint64, qsizetype> positionOf;
    // Per parcel: its address problems and its recipient key.
    QList<QStringList> issues;
    QList<std::optional<QString>> recipientKeys;

    // Open parcels without merged ids by recipient key (positions ascending), made for
    // these printed and deferred sets.
    bool hasOpenIndex = false;
    QSet<qint64> printed;
    QSet<qint64> deferred;
    QHash<QString, QList<qsizetype>> openByRecipient;
    // Makes the index above for these sets.
    void indexOpen(const QSet<qint64>& printedIds, const QSet<qint64>& deferredIds);
    // Whether the index of the other parcels, made for the same sets, holds for these: the
    // same ids at the same places, with the same recipients, merged or not alike.
    bool sameOpenIndexAs(const QueueCache& other) const;

    // The position of the parcel this order is, when the order is one of the parcels as
    // they stand (same id, same address and country): its cached values then apply.
    std::optional<qsizetype> positionOfSame(const Order& order) const;

    // The four groups of the queue rail, as positions into `parcels`.
    struct Groups {
        QList<qsizetype> needsHelp, ready, deferred, done;
        QList<qsizetype> queue() const { return needsHelp + ready + deferred + done; }
    };
    // A parcel with label trouble stands under needs help even when the seller released it.
    Groups groups(const QSet<qint64>& printed, const QSet<qint64>& deferred,
                  const QSet<qint64>& overrides, const QHash<qint64, QString>& trouble) const;
    QList<Order> parcelsAt(const QList<qsizetype>& positions) const;
};
