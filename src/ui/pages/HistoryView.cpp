/*
 * Shows the shipments the store finds for a text and a time window: a toolbar on top, and below it
 * either the list or one of two pages for an empty result. A change of query_ or days_ ends in
 * sync(), which asks the store again, chooses the body and gives the list the new count; the list
 * then calls back to bind its rows to entries of results_. Changes in the store come in through
 * two followers, one for a full sync(), one for the toolbar alone.
 */
#include "ui/pages/HistoryView.h"

#include "model/Text.h"
#include "store/Store.h"
#include "ui/common/KeyboardReach.h"
#include "ui/common/Lines.h"
#include "ui/common/Placeholder.h"
#include "ui/common/PlainText.h"
#include "ui/common/Spinner.h"
#include "ui/common/StoreFollower.h"
#include "ui/pages/CellLabel.h"
#include "ui/pages/HistoryRow.h"
#include "ui/pages/LazyList.h"
#include "ui/pages/PageFrame.h"
#include "ui/pages/SearchField.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/SegmentPills.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

HistoryView::HistoryView(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    const PageFrame frame = PageFrame::on(this);
    QVBoxLayout* column = frame.column;
    QHBoxLayout* bar = frame.toolbar;
    search_ = new SearchField(this);
    search_->setObjectName(QStringLiteral("searchField"));
    connect(search_, &SearchField::textChanged, this, &HistoryView::setQuery);
    bar->addWidget(search_);
    // The window itself lives in days_, which the pills reach through this getter and setter;
    // nullopt stands for the whole history.
    pills_ = new SegmentPills<std::optional<int>>(
        {[this] { return days_; }, [this](const std::optional<int>& chosen) { setDays(chosen); }},
        {{std::nullopt, QStringLiteral("Alle")},
         {7, QStringLiteral("7 Tage")},
         {30, QStringLiteral("30 Tage")},
         {365, QStringLiteral("12 Monate")}},
        this);
    pills_->setObjectName(QStringLiteral("windowPills"));
    bar->addWidget(pills_);
    bar->addSpacing(8);
    progress_ = new Spinner(14, Brand::honey, this);
    progress_->setObjectName(QStringLiteral("progress"));
    bar->addWidget(progress_);
    // The status takes the room left, its text beside the import button. A long one is cut in
    // the middle: its end says how many shipments an interrupted import kept.
    status_ = new CellLabel(BrandFont::body(13), Brand::inkSoft, Qt::ElideMiddle, this);
    status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status_->setObjectName(QStringLiteral("importStatus"));
    status_->takeRoomLeft();
    bar->addWidget(status_, 1);
    import_ = makeImportButton();
    import_->setObjectName(QStringLiteral("importButton"));
    bar->addWidget(import_);
    count_ = PlainText::label(QString(), BrandFont::body(13), Brand::inkSoft, this);
    count_->setObjectName(QStringLiteral("shipmentCount"));
    // A fixed width keeps the status line, which stretches, from squeezing the count.
    count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    bar->addWidget(count_);

    body_ = new QStackedWidget(this);
    content_ = new QWidget(body_);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new HistoryHeader(content_));
    stack->addWidget(new HLine(content_));
    // Only make and bind are set. The list asks for keys and estimates when it has no uniform
    // height, so setUniformHeight() below must come before the first reset() with entries.
    LazyList::Source source;
    source.make = [this](QWidget* parent) -> QWidget* { return new HistoryRow(store_, parent); };
    // The index points into results_, so results_ and the list's count have to change together, as
    // they do in sync().
    source.bind = [this](QWidget* row, int index) {
        static_cast<HistoryRow*>(row)->setShipment(results_[index]);
    };
    list_ = new LazyList(std::move(source), content_);
    list_->setObjectName(QStringLiteral("shipments"));
    {
        // Every row is one line high: measured once on a row with both links.
        HistoryRow sample(store_);
        Shipment shipment;
        shipment.orderId = 1;
        shipment.number = QStringLiteral("1");
        shipment.shippingId = QStringLiteral("1");
        shipment.carrier = QStringLiteral("DHL");
        shipment.labelFile = QStringLiteral("1.pdf");
        sample.setShipment(shipment);
        // The sample has no parent and goes at the end of this block without being shown; just its
        // height is kept.
        list_->setUniformHeight(sample.sizeHint().height());
    }
    stack->addWidget(list_, 1);
    body_->addWidget(content_);

    auto* reset = new BrandButton(QStringLiteral("Filter zurücksetzen"), InkButtonStyle(15));
    connect(reset, &QAbstractButton::clicked, this, &HistoryView::resetFilters);
    nothingFound_ = new Placeholder(
        QStringLiteral("Nichts gefunden"),
        QStringLiteral("Keine Sendung passt zur Suche im gewählten Zeitraum."), {reset}, body_);
    nothingFound_->setObjectName(QStringLiteral("nothingFound"));
    body_->addWidget(nothingFound_);
    auto* orders = new BrandButton(QStringLiteral("Zu den Bestellungen"), InkButtonStyle(15));
    connect(orders, &QAbstractButton::clicked, this,
            [this] { store_.setPage(Store::Page::orders); });
    // The empty page gets an import button of its own; syncToolbar() has to enable and disable
    // both.
    emptyImport_ = makeImportButton();
    emptyImport_->setObjectName(QStringLiteral("emptyImportButton"));
    noHistory_ = new Placeholder(
        QStringLiteral("Noch keine Sendung"),
        QStringLiteral("Sobald du ein Label kaufst, steht es hier – mit Datum, Carrier und "
                       "Trackingnummer. Ältere Sendungen kannst du aus Billbee nachladen."),
        {orders, emptyImport_}, body_);
    noHistory_->setObjectName(QStringLiteral("noHistory"));
    body_->addWidget(noHistory_);
    column->addWidget(body_, 1);

    // The rows name the shipping products, which come with the orders.
    // The rows name the shipping products, which a load brings; the status line and the
    // import alone need no new search of a long history.
    new StoreFollower(store_, this, Store::Change::history | Store::Change::phase,
                      [this] { sync(); });
    new StoreFollower(store_, this, Store::Change::importing | Store::Change::status,
                      [this] { syncToolbar(); });
    // The first fill comes after all the widgets it touches are made: the three body pages, the
    // list, the pills and both import buttons.
    sync();
    // The period segments and the rows' links by Tab, with their ring.
    KeyboardReach::enable(this);
}

BrandButton* HistoryView::makeImportButton() {
    auto* button = new BrandButton(QStringLiteral("Aus Billbee nachladen"), GhostButtonStyle(13));
    button->setToolTip(QStringLiteral(
        "Holt vergangene Sendungen aus Billbee – ohne Label-PDF, aber mit Tracking-Link"));
    // The store is asked at the click as well, because the buttons are disabled only once
    // syncToolbar() has run.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (!store_.importing()) runImport(&store_);
    });
    return button;
}

// Static and given just the store, so that a page deleted while the import is waiting is not
// touched afterwards. A QCoro task starts at once and runs on when the returned object is dropped,
// as the click handler does.
QCoro::Task<void> HistoryView::runImport(Store* store) {
    // The store outlives every page; the import reports in its status line.
    try {
        // Nobody awaits this task, so an exception has to end here.
        co_await store->importHistory();
    } catch (...) {
    }
}

void HistoryView::setQuery(const QString& query) {
    // The field's textChanged leads here, and setText() below can raise it again. As query_ is set
    // first, that second call finds the same query and stops.
    if (query == query_) return;
    query_ = query;
    search_->setText(query);
    showNewResults();
}

void HistoryView::setDays(std::optional<int> days) {
    // Two unset windows compare equal, so choosing "Alle" again neither searches nor scrolls.
    if (days == days_) return;
    days_ = days;
    showNewResults();
}

// Both members are cleared before the field is. If setText() then reports a change, setQuery()
// finds the query already empty and returns, so one search runs with both filters gone.
void HistoryView::resetFilters() {
    query_.clear();
    days_.reset();
    search_->setText(QString());
    showNewResults();
}

void HistoryView::showNewResults() {
    // Another search starts at its newest entry.
    list_->verticalScrollBar()->setValue(0);
    // Scrolling comes before the search: the list may lay out its rows at once, and until here its
    // count still fits the old results_.
    sync();
}

void HistoryView::sync() {
    results_ = store_.searchHistory(query_, days_);
    if (!results_.isEmpty()) {
        // Showing the list can lay it out at once with its old count. Coming from an empty result
        // that count is 0, because reset() below runs for empty results too, so no row is bound to
        // an index results_ lacks.
        body_->setCurrentWidget(content_);
    } else {
        // An empty history offers the orders and the import; a history whose entries are all
        // filtered out offers the reset.
        body_->setCurrentWidget(store_.history().isEmpty() ? noHistory_ : nothingFound_);
    }
    list_->reset(int(results_.size()));
    syncToolbar();
}

void HistoryView::syncToolbar() {
    // days_ also changes without a click on a pill, in resetFilters(), so the pills are brought
    // into line here.
    pills_->sync();
    const bool importing = store_.importing();
    progress_->setVisible(importing);
    progress_->setTurning(importing);
    import_->setEnabled(!importing);
    emptyImport_->setEnabled(!importing);
    status_->setFullText(store_.status());
    // The line is as wide as the toolbar leaves it; a long reason is cut, never lost.
    status_->setToolTip(store_.status().isEmpty() ? QString()
                                                  : PlainText::toolTip(store_.status()));
    PlainText::setColor(status_, store_.statusIsError() ? Brand::alert : Brand::inkSoft);
    // The entries found are counted, not the whole history: 3 matches among 40 shipments give 3.
    PlainText::setText(count_, Format::counted(results_.size(), QStringLiteral("Sendung"),
                                               QStringLiteral("Sendungen")));
}
