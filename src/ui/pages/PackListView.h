#pragma once

#include "model/Journal.h"
#include "settings/Settings.h"
#include "ui/pages/PackListOrder.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class BrandButton;
class LazyList;
class Placeholder;
class QCheckBox;
class QLabel;
class QStackedWidget;
class SegmentPillsBase;
class Store;

// The pack-list page: the journal of printed parcels as a list the seller ticks off while
// packing, filtered by the three segments, and printed on A4 in the order shown. Made afresh
// each time the window enters the page, so filter, order and message start anew. Changes
// nothing in the journal but one entry's packed mark at a time.
class PackListView : public QWidget {
    Q_OBJECT

public:
    explicit PackListView(Store& store, QWidget* parent = nullptr);

    // Reads the journal and updates the page in place.
    void sync();

    void setFilter(PackListOrder::Filter filter);
    void setNewestFirst(bool newestFirst);
    // Ticks or unticks one entry, as its row's checkbox does.
    void toggle(qint64 entryId, bool packed);
    // Starts printing the entries shown that a print sends, as the print button does.
    void print();

private:
    // The entries shown that a print sends, in the order shown.
    QList<JournalEntry> printable() const;
    void printEnded(const std::optional<QString>& failure, const QString& printer);
    void syncHeader();

    Store& store_;
    PackListOrder::Choice choice_;
    QList<JournalEntry> entries_;
    QString printMessage_;
    bool printFailed_ = false;
    bool printing_ = false;

    SegmentPillsBase* pills_;
    QCheckBox* newestFirstBox_;
    QLabel* message_;
    BrandButton* printButton_;
    QStackedWidget* body_;
    Placeholder* empty_;
    QWidget* content_;
    LazyList* list_;
};
