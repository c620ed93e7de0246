#pragma once

#include "model/Shipment.h"

#include <QList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class BrandButton;
class CellLabel;
class LazyList;
class Placeholder;
class QLabel;
class QStackedWidget;
class SearchField;
class SegmentPillsBase;
class Spinner;
class Store;

// The history page: every bought label, searchable by text and time window, with links to
// the order and the tracking page, reprint and reveal of stored labels, and the import of
// older shipments from Billbee. Made afresh each time the window enters the page, so search
// and window start anew. The filtering is the store's; the page keeps only query and window.
class HistoryView : public QWidget {
    Q_OBJECT

public:
    explicit HistoryView(Store& store, QWidget* parent = nullptr);

    // Searches the history again and updates the page in place.
    void sync();

    void setQuery(const QString& query);
    void setDays(std::optional<int> days);
    // "Filter zurücksetzen": no query, all entries.
    void resetFilters();

private:
    BrandButton* makeImportButton();
    void showNewResults();
    // The import button, the progress, the status line and the count.
    void syncToolbar();
    static QCoro::Task<void> runImport(Store* store);

    Store& store_;
    QString query_;
    std::optional<int> days_;
    QList<Shipment> results_;

    SearchField* search_;
    SegmentPillsBase* pills_;
    Spinner* progress_;
    CellLabel* status_;
    BrandButton* import_;
    QLabel* count_;
    QStackedWidget* body_;
    QWidget* content_;
    LazyList* list_;
    Placeholder* nothingFound_;
    Placeholder* noHistory_;
    BrandButton* emptyImport_;
};
