#pragma once

#include "model/Journal.h"
#include "model/Shipment.h"
#include "ui/common/UiTesting.h"

#include <QDateTime>
#include <QList>
#include <optional>

class QWidget;

// Records for the page tests and a way to wait for the event loop to get somewhere.
namespace pages {

// A journal entry printed on `day` as number `seq` of that day, packed at `packedAt`.
JournalEntry entry(qint64 id, const QString& day, qint64 seq,
                   std::optional<QDateTime> packedAt = std::nullopt);

// `count` journal entries of today and yesterday with one or two articles each.
QList<JournalEntry> journal(int count);

// `count` shipments bought one hour apart up to now, oldest first, with labels.
QList<Shipment> history(int count);

// Replaces the store's journal and history and lets the views follow.
void setJournal(Store& store, QList<JournalEntry> journal);

// Runs the event loop until `done` holds (at most 60 s); false when it never did.
bool waitUntil(const std::function<bool()>& done);

// Every descendant of `root` of type T that is shown, in creation order.
template <class T> QList<T*> shown(QWidget* root) {
    QList<T*> found;
    for (T* child : root->findChildren<T*>()) {
        if (child->isVisibleTo(root)) found.append(child);
    }
    return found;
}

} // namespace pages
