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

    PackListOrder::Filter filter() const { return choice_.filter; }
    void setFilter(PackListOrder::Filter filter);
    bool newestFirst() const { return choice_.newestFirst; }
    void setNewestFirst(bool newestFirst);
    // Ticks or unticks one entry, as its row's checkbox does.
    void toggle(qint64 entryId, bool packed);
    // Starts printing what printable() gives, as the print button does.
    void print();

    // The entries shown, in the order shown, and those a print sends.
    const QList<JournalEntry>& entries() const { return entries_; }
    QList<JournalEntry> printable() const;
    bool printing() const { return printing_; }

    SegmentPillsBase* filterPills() const { return pills_; }
    QCheckBox* newestFirstBox() const { return newestFirstBox_; }
    BrandButton* printButton() const { return printButton_; }
    QLabel* message() const { return message_; }
    Placeholder* emptyState() const { return empty_; }
    LazyList* list() const { return list_; }

private:
    // The print runs on after the page is gone; it only reports back while the page lives.
    static QCoro::Task<void> runPrint(QPointer<PackListView> page, QList<JournalEntry> entries,
                                      QPointer<Settings> settings);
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
