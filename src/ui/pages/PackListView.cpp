/*
 * Shows the journal as a filtered packing list and prints it. sync() is the path from store to
 * screen: it asks PackListOrder for positions, copies those entries into entries_, picks the empty
 * state or the list, and resets the list. The list's callbacks read entries_ by index, so entries_
 * and the list's count have to change together. setFilter() and setNewestFirst() alter choice_ and
 * then call sync(); journal changes reach it through the StoreFollower. Printing runs beside this
 * as a coroutine, and syncHeader() shows its state.
 */
#include "ui/pages/PackListView.h"

#include "printing/PackList.h"
#include "settings/Settings.h"
#include "store/Store.h"
#include "ui/common/KeyboardReach.h"
#include "ui/common/Lines.h"
#include "ui/common/Placeholder.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/pages/LazyList.h"
#include "ui/pages/PackRow.h"
#include "ui/pages/PageFrame.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/HandCursor.h"
#include "ui/theme/SegmentPills.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using PackListOrder::Filter;

namespace {

// The parameters are taken by value, so they live in the coroutine's frame across the wait. An
// exception is turned into a result with a failure text, so that printEnded() still runs and
// clears printing_; otherwise the print button could stay disabled.
QCoro::Task<Printing::PackListPrintResult> printList(QList<JournalEntry> entries,
                                                     QPointer<Settings> settings) {
    try {
        co_return co_await Printing::printPackListAsync(std::move(entries), std::move(settings));
    } catch (...) {
        Printing::PackListPrintResult failed;
        failed.failure = QStringLiteral("Packliste konnte nicht erzeugt werden.");
        co_return failed;
    }
}

QString emptyTitle(Filter filter) {
    switch (filter) {
    case Filter::open:
        return QStringLiteral("Nichts offen");
    case Filter::today:
        return QStringLiteral("Heute noch nichts gedruckt");
    case Filter::packed:
        return QStringLiteral("Noch nichts gepackt");
    }
    return {};
}

// A first guess of a row's height before it is measured: the taller of the article column
// and the shipping lines, plus the padding.
int estimatedHeight(const JournalEntry& entry) {
    // Two articles and one note give 2 * 84 + 30 = 198, plus 28 makes 226. An entry with neither
    // falls back to 80 + 28 = 108.
    const int articles = int(entry.items.size()) * 84 + int(entry.notes.size()) * 30;
    return std::max({30, articles, 80}) + 28;
}

} // namespace

PackListView::PackListView(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    const PageFrame frame = PageFrame::on(this);
    QVBoxLayout* column = frame.column;
    QHBoxLayout* bar = frame.toolbar;
    pills_ = new SegmentPills<Filter>(
        {[this] { return choice_.filter; }, [this](const Filter& chosen) { setFilter(chosen); }},
        {{Filter::open, QStringLiteral("Nur offene")},
         {Filter::today, QStringLiteral("Alle von heute")},
         {Filter::packed, QStringLiteral("Gepackt")}},
        this);
    pills_->setObjectName(QStringLiteral("filterPills"));
    bar->addWidget(pills_);
    newestFirstBox_ = new QCheckBox(QStringLiteral("Letztes Label zuerst"), this);
    newestFirstBox_->setObjectName(QStringLiteral("newestFirstBox"));
    newestFirstBox_->setFont(BrandFont::body(14));
    newestFirstBox_->setFocusPolicy(Qt::TabFocus);
    newestFirstBox_->setToolTip(
        QStringLiteral("Ein Stapel liegt umgekehrt: das zuletzt gedruckte Label liegt oben."));
    QPalette boxPalette = newestFirstBox_->palette();
    boxPalette.setColor(QPalette::Highlight, Brand::honey);
    // The style draws the tick in the text colour.
    boxPalette.setColor(QPalette::Text, Brand::honey);
    newestFirstBox_->setPalette(boxPalette);
    handCursor(newestFirstBox_);
    connect(newestFirstBox_, &QCheckBox::toggled, this, &PackListView::setNewestFirst);
    bar->addWidget(newestFirstBox_);
    bar->addStretch(1);
    message_ = PlainText::label(QString(), BrandFont::body(13), Brand::inkSoft, this);
    message_->setObjectName(QStringLiteral("printMessage"));
    PlainText::makeSelectable(message_);
    bar->addWidget(message_);
    printButton_ = new BrandButton(QStringLiteral("Liste drucken"), InkButtonStyle(14), this);
    printButton_->setObjectName(QStringLiteral("printButton"));
    printButton_->setSymbol(QStringLiteral("printer"));
    connect(printButton_, &QAbstractButton::clicked, this, &PackListView::print);
    bar->addWidget(printButton_);

    body_ = new QStackedWidget(this);
    auto* orders = new BrandButton(QStringLiteral("Zu den Bestellungen"), InkButtonStyle(15));
    connect(orders, &QAbstractButton::clicked, this,
            [this] { store_.setPage(Store::Page::orders); });
    empty_ = new Placeholder(emptyTitle(choice_.filter),
                             QStringLiteral("Jedes gedruckte Label landet mit seinem Code hier, "
                                            "bis du es als gepackt abhakst."),
                             {orders}, body_);
    empty_->setObjectName(QStringLiteral("emptyState"));
    body_->addWidget(empty_);

    content_ = new QWidget(body_);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new PackHeader(content_));
    stack->addWidget(new HLine(content_));
    LazyList::Source source;
    source.make = [this](QWidget* parent) -> QWidget* {
        auto* row = new PackRow(parent);
        // Connected once when the row is made, not when it is bound: rows are reused, and
        // connecting on each bind would make one click toggle several times.
        connect(row, &PackRow::toggled, this, &PackListView::toggle);
        return row;
    };
    source.bind = [this](QWidget* row, int index) {
        // The cast holds because the list binds only rows that came from make above.
        static_cast<PackRow*>(row)->setEntry(entries_[index]);
    };
    // The entry's id, not its position, so a measured height stays with the parcel when the filter
    // or the order moves it to another index.
    source.key = [this](int index) { return entries_[index].id; };
    source.estimate = [this](int index) { return estimatedHeight(entries_[index]); };
    list_ = new LazyList(std::move(source), content_);
    list_->setObjectName(QStringLiteral("entries"));
    stack->addWidget(list_, 1);
    body_->addWidget(content_);
    column->addWidget(body_, 1);

    new StoreFollower(store_, this, Store::Change::journal, [this] { sync(); });
    // The first fill. sync() touches the pills, the order box, the message, the button, the stack
    // and the list, so it can run only after all of them have been created.
    sync();
    // The filter segments, the order box and every parcel's tick box by Tab, with their ring.
    KeyboardReach::enable(this);
}

void PackListView::setFilter(Filter filter) {
    if (filter == choice_.filter) return;
    choice_.filter = filter;
    // Entries held in view only because they were ticked or unticked under the old filter are let
    // go here. A parcel ticked under open is gone from that list after switching to today and
    // back. This has to happen before sync() reads choice_.
    choice_.packedHere.clear();
    // Another list starts at its top.
    list_->verticalScrollBar()->setValue(0);
    sync();
}

void PackListView::setNewestFirst(bool newestFirst) {
    if (newestFirst == choice_.newestFirst) return;
    // packedHere is kept: reversing the order must not make parcels ticked a moment ago vanish
    // from the list.
    choice_.newestFirst = newestFirst;
    sync();
}

void PackListView::toggle(qint64 entryId, bool packed) {
    store_.setPacked(entryId, packed);
    choice_.packedHere.insert(entryId);
}

QList<JournalEntry> PackListView::printable() const {
    return PackListOrder::printable(store_.journal(), choice_);
}

void PackListView::sync() {
    const QList<JournalEntry>& journal = store_.journal();
    const QList<qsizetype> shown = PackListOrder::shown(journal, choice_);
    // The positions are valid only for the journal just read, so the entries themselves are copied
    // and the rows can be bound later without asking the store.
    entries_.clear();
    entries_.reserve(shown.size());
    for (const qsizetype i : shown)
        entries_.append(journal[i]);

    if (entries_.isEmpty()) {
        empty_->setTitle(emptyTitle(choice_.filter));
        body_->setCurrentWidget(empty_);
        // The hidden list has to be emptied too: with its old count, its callbacks would index
        // into entries_, which now holds nothing.
        list_->reset(0);
    } else {
        body_->setCurrentWidget(content_);
        list_->reset(int(entries_.size()));
    }
    syncHeader();
}

void PackListView::syncHeader() {
    pills_->sync();
    // The packed list is sorted by tick time and ignores newestFirst, so the box would have no
    // effect there. The choice itself is kept and applies again under the other filters.
    newestFirstBox_->setVisible(choice_.filter != Filter::packed);
    // setChecked() emits toggled, which leads back to setNewestFirst(); that returns at once
    // because choice_ already has this value, so no second sync() starts.
    if (newestFirstBox_->isChecked() != choice_.newestFirst)
        newestFirstBox_->setChecked(choice_.newestFirst);
    PlainText::setText(message_, printMessage_);
    PlainText::setColor(message_, printFailed_ ? Brand::alert : Brand::inkSoft);
    message_->setVisible(!printMessage_.isEmpty());
    // A filled list can still have nothing to print: under open, when each parcel shown has been
    // ticked. The button is then disabled, matching the early return in print().
    const bool anything = std::any_of(entries_.cbegin(), entries_.cend(), [this](const auto& e) {
        return PackListOrder::printed(e, choice_);
    });
    printButton_->setEnabled(anything && !printing_);
}

void PackListView::print() {
    // print() is public and can be called without the button, so the disabled button alone would
    // not prevent a second print during the first.
    if (printing_) return;
    // A snapshot, moved into the task below: ticks or a filter change made while the print runs do
    // not alter what is sent.
    QList<JournalEntry> entries = printable();
    if (entries.isEmpty()) return;
    printMessage_ = QStringLiteral("Bilder werden vorbereitet …");
    // Set before the task is started, because a QCoro task runs at once up to its first wait; set
    // afterwards, the flag could overwrite the end of a print that finished early.
    printing_ = true;
    syncHeader();
    // The seller may leave the page meanwhile: the list is printed all the same, nobody is told.
    QCoro::connect(printList(std::move(entries), &store_.settings()), this,
                   [this](const Printing::PackListPrintResult& result) {
                       printEnded(result.failure, result.printer);
                   });
}

void PackListView::printEnded(const std::optional<QString>& failure, const QString& printer) {
    printFailed_ = failure.has_value();
    if (failure) {
        printMessage_ = *failure;
    } else {
        // Without a printer name there is nothing to report, and the empty text makes syncHeader()
        // hide the message.
        printMessage_ = printer.isEmpty() ? QString() : QStringLiteral("Gesendet an ") + printer;
    }
    // Cleared before syncHeader(), which enables the button from this flag.
    printing_ = false;
    syncHeader();
}
