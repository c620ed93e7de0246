// The pack-list page on a real store: ticking, filters, printing through the private CUPS
// scheduler, fresh state on every entry, and pictures of it.
#include "ui/pages/PackListView.h"

#include "PagesTesting.h"
#include "demo/Demo.h"
#include "model/Dates.h"
#include "printing/CupsQueues.h"
#include "settings/Settings.h"
#include "ui/common/PackPills.h"
#include "ui/common/Placeholder.h"
#include "ui/common/PlainText.h"
#include "ui/common/TabWalk.h"
#include "ui/main/ContentView.h"
#include "ui/pages/JournalThumb.h"
#include "ui/pages/LazyList.h"
#include "ui/pages/PackRow.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/SegmentPills.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using PackListOrder::Filter;

namespace {

QString today() {
    return Dates::dayKey(QDateTime::currentDateTime());
}

QList<PackRow*> rows(const PackListView& view) {
    QList<PackRow*> result;
    for (QWidget* row : named<LazyList>(&view, "entries")->visibleRows())
        result.append(static_cast<PackRow*>(row));
    return result;
}

PackRow* rowOf(const PackListView& view, qint64 id) {
    for (PackRow* row : rows(view)) {
        if (row->entryId() == id) return row;
    }
    return nullptr;
}

// The ids of the rows in view, top to bottom (every row of a short list).
QList<qint64> shownIds(const PackListView& view) {
    QList<qint64> ids;
    for (const PackRow* row : rows(view))
        ids.append(row->entryId());
    return ids;
}

// Whether the filter segment with that position is the chosen one.
bool chosen(const PackListView& view, int segment) {
    return named<SegmentPillsBase>(&view, "filterPills")->segments()[segment]->selected();
}

QLabel* printMessage(const PackListView& view) {
    return named<QLabel>(&view, "printMessage");
}

// Whether a print is under way: the page says it prepares the pictures.
bool printing(const PackListView& view) {
    return printMessage(view)->text() == QStringLiteral("Bilder werden vorbereitet …");
}

// Clicks the segment with that title.
void choose(PackListView& view, int segment) {
    QTest::mouseClick(named<SegmentPillsBase>(&view, "filterPills")->segments()[segment],
                      Qt::LeftButton);
    uitest::settle();
}

struct PackListPage {
    uitest::DemoStore files;
    Store* store = nullptr;
    std::unique_ptr<PackListView> view;

    explicit PackListPage(QList<JournalEntry> journal) {
        store = &files.make();
        pages::setJournal(*store, std::move(journal));
        view = std::make_unique<PackListView>(*store);
        uitest::showAt(view.get(), QSize(1100, 700));
    }
};

// Closes the next modal dialog that opens by cancelling it.
void cancelNextDialog() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
            timer->deleteLater();
        }
    });
    timer->start(50);
}

// A row as tall as what it shows: its article lines and notes one under another, inside it.
void expectHoldsItsContent(PackRow* row) {
    SCOPED_TRACE(row->entryId());
    EXPECT_GE(row->height(), row->heightForWidth(row->width()));
    int bottom = 0;
    QList<QWidget*> parts;
    for (QWidget* part : named(row, "body")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (part->isVisible() &&
            (part->objectName() == u"article" || part->findChild<QLabel*>("note")))
            parts.append(part);
    const auto top = [row](QWidget* part) { return part->mapTo(row, QPoint()).y(); };
    std::sort(parts.begin(), parts.end(),
              [&top](QWidget* a, QWidget* b) { return top(a) < top(b); });
    for (QWidget* part : parts) {
        EXPECT_GE(top(part), bottom) << "overlaps the part above";
        EXPECT_GE(part->height(), part->hasHeightForWidth() ? part->heightForWidth(part->width())
                                                            : part->sizeHint().height());
        bottom = top(part) + part->height();
    }
    EXPECT_LE(bottom, row->height());
}

// An entry with several article lines (with pills and pictures) and a gift note.
JournalEntry bigEntry(qint64 id, qint64 seq) {
    JournalEntry e = pages::entry(id, today(), seq);
    for (int i = 0; i < 3; ++i) {
        JournalItem item = e.items.first();
        item.sku = QStringLiteral("WACHS-%1").arg(i);
        item.attrs = QStringList{QStringLiteral("Duft: Lavendel"), QStringLiteral("Größe: L")};
        e.items.append(item);
    }
    e.notes = {QStringLiteral("🎁 Bitte als Geschenk verpacken, ohne Rechnung."),
               QStringLiteral("Liefern an die Nachbarin.")};
    return e;
}

class PackListPrint : public ::testing::Test {
protected:
    void SetUp() override {
        if (CupsQueues::pdfQueue().isEmpty())
            GTEST_SKIP() << qPrintable(CupsQueues::missingSchedulerHint());
    }
};

} // namespace

TEST(PackListView, TickedRowsStayUnderTheirFilterUntilTheFilterChanges) {
    PackListPage page({pages::entry(1, today(), 1), pages::entry(2, today(), 2),
                       pages::entry(3, today(), 3, QDateTime::currentDateTime().addSecs(-60))});
    PackListView& view = *page.view;
    EXPECT_TRUE(chosen(view, 0));
    EXPECT_EQ(shownIds(view), (QList<qint64>{1, 2}));

    // Ticked under "Nur offene": stays, struck through and faded, and leaves the print.
    PackRow* row = rowOf(view, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(named<PackCheck>(row, "check")->toolTip(), QStringLiteral("Als gepackt abhaken"));
    QTest::mouseClick(named<PackCheck>(row, "check"), Qt::LeftButton);
    uitest::settle();
    EXPECT_TRUE(page.store->journal()[0].packedAt.has_value());
    EXPECT_EQ(shownIds(view), (QList<qint64>{1, 2}));
    row = rowOf(view, 1);
    EXPECT_TRUE(row->packed());
    EXPECT_TRUE(named<QLabel>(row, "code")->font().strikeOut());
    EXPECT_EQ(PlainText::color(named<QLabel>(row, "code")), Brand::inkSoft);
    EXPECT_EQ(row->opacity(), 0.5);
    EXPECT_EQ(named<PackCheck>(row, "check")->symbol(), QStringLiteral("checkmark.square.fill"));
    EXPECT_EQ(named<PackCheck>(row, "check")->toolTip(),
              QStringLiteral("Wieder als offen markieren"));
    // With the other one ticked too, nothing is left to print and the button rests.
    QTest::mouseClick(named<PackCheck>(rowOf(view, 2), "check"), Qt::LeftButton);
    uitest::settle();
    EXPECT_FALSE(named<BrandButton>(&view, "printButton")->isEnabled());
    QTest::mouseClick(named<PackCheck>(rowOf(view, 2), "check"), Qt::LeftButton);
    uitest::settle();
    EXPECT_TRUE(named<BrandButton>(&view, "printButton")->isEnabled());

    // Another filter and back: the ticked row is gone.
    choose(view, 1);
    choose(view, 0);
    EXPECT_EQ(shownIds(view), (QList<qint64>{2}));

    // Under "Gepackt" an unticked row stays, on top, and "Letztes Label zuerst" is hidden.
    choose(view, 2);
    EXPECT_FALSE(named<QCheckBox>(&view, "newestFirstBox")->isVisibleTo(&view));
    EXPECT_EQ(shownIds(view).first(), 1);
    QTest::mouseClick(named<PackCheck>(rowOf(view, 3), "check"), Qt::LeftButton);
    uitest::settle();
    EXPECT_EQ(shownIds(view), (QList<qint64>{3, 1}));
    EXPECT_FALSE(rowOf(view, 3)->packed());
    EXPECT_EQ(rowOf(view, 3)->opacity(), 1.0);
    // Only the first row has no line above it.
    EXPECT_EQ(named<LazyList>(&view, "entries")->rowTop(1),
              rowOf(view, 3)->height() + LazyList::separator);
}

TEST(PackListView, NewestFirstReversesTheList) {
    PackListPage page({pages::entry(1, today(), 1), pages::entry(2, today(), 2)});
    auto* box = named<QCheckBox>(page.view.get(), "newestFirstBox");
    box->click();
    uitest::settle();
    // Its tick is honey (the style draws it in the text colour, which would be ink).
    const QImage picture = box->grab().toImage();
    bool honey = false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            honey = honey ||
                    (c.hsvSaturation() > 120 && std::abs(c.hsvHue() - Brand::honey.hsvHue()) < 8);
        }
    EXPECT_TRUE(honey);
    EXPECT_EQ(shownIds(*page.view), (QList<qint64>{2, 1}));
    EXPECT_EQ(rows(*page.view).first()->entryId(), 2);
}

TEST(PackListView, ARowReusedForABiggerEntryGrowsToHoldIt) {
    PackListPage page({pages::entry(1, today(), 1), bigEntry(2, 2), pages::entry(3, today(), 3)});
    for (PackRow* row : rows(*page.view))
        expectHoldsItsContent(row);
    // Reversed, the row that showed one article line shows four and two notes.
    named<QCheckBox>(page.view.get(), "newestFirstBox")->click();
    uitest::settle();
    EXPECT_EQ(shownIds(*page.view), (QList<qint64>{3, 2, 1}));
    for (PackRow* row : rows(*page.view))
        expectHoldsItsContent(row);
    uitest::shoot(page.view.get(), QStringLiteral("packlist-reversed"));
    named<QCheckBox>(page.view.get(), "newestFirstBox")->click();
    uitest::settle();
    for (PackRow* row : rows(*page.view))
        expectHoldsItsContent(row);
}

// End on a fresh list whose rows were never measured: the rows shown lie one below the other
// at the places the list's scroll value says, the last one ends at the bottom, and each holds
// what it shows, at both window sizes and from the first press.
TEST(PackListView, EndOnAFreshListLaysWholeRowsOneBelowTheOther) {
    for (const QSize size : {QSize(1080, 700), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        QList<JournalEntry> journal = pages::journal(120);
        // Rows much taller and much shorter than their first guess, at the end of the list.
        for (int i = 0; i < 12; ++i)
            journal.append(i % 2 ? bigEntry(5000 + i, 500 + i)
                                 : pages::entry(5000 + i, today(), 500 + i));
        PackListPage page(journal);
        page.view->resize(size);
        uitest::settle();
        auto* list = named<LazyList>(page.view.get(), "entries");
        QWidget* firstCheck = named(rows(*page.view).first(), "check");
        firstCheck->setFocus(Qt::TabFocusReason);
        QTest::keyClick(firstCheck, Qt::Key_End);
        uitest::shoot(page.view.get(),
                      QStringLiteral("packlist-end-%1x%2").arg(size.width()).arg(size.height()));

        const int offset = list->verticalScrollBar()->value();
        EXPECT_EQ(offset, list->verticalScrollBar()->maximum());
        QList<PackRow*> shownRows = rows(*page.view);
        ASSERT_GE(shownRows.size(), 2);
        std::sort(shownRows.begin(), shownRows.end(),
                  [](PackRow* a, PackRow* b) { return a->y() < b->y(); });
        EXPECT_EQ(list->indexOf(shownRows.last()), list->count() - 1);
        for (qsizetype i = 0; i < shownRows.size(); ++i) {
            PackRow* row = shownRows[i];
            EXPECT_EQ(row->y(), list->rowTop(list->indexOf(row)) - offset) << row->entryId();
            if (i > 0) {
                EXPECT_EQ(row->y(), shownRows[i - 1]->geometry().bottom() + 1 + LazyList::separator)
                    << row->entryId();
            }
            expectHoldsItsContent(row);
        }
        EXPECT_EQ(shownRows.last()->geometry().bottom(), list->viewport()->height() - 1);
    }
}

TEST(PackListView, EmptyStateNamesTheFilterAndLeadsToTheOrders) {
    const QDateTime earlier = QDateTime::currentDateTime().addDays(-3);
    PackListPage page({pages::entry(1, Dates::dayKey(earlier), 1, earlier)});
    PackListView& view = *page.view;
    EXPECT_TRUE(named<Placeholder>(&view, "emptyState")->isVisibleTo(&view));
    EXPECT_EQ(named<QLabel>(named<Placeholder>(&view, "emptyState"), "placeholderTitle")->text(),
              QStringLiteral("Nichts offen"));
    EXPECT_FALSE(named<BrandButton>(&view, "printButton")->isEnabled());
    choose(view, 1);
    EXPECT_EQ(named<QLabel>(named<Placeholder>(&view, "emptyState"), "placeholderTitle")->text(),
              QStringLiteral("Heute noch nichts gedruckt"));
    EXPECT_FALSE(named<BrandButton>(&view, "printButton")->isEnabled());
    choose(view, 2);
    EXPECT_FALSE(named<Placeholder>(&view, "emptyState")->isVisibleTo(&view));
    EXPECT_TRUE(named<BrandButton>(&view, "printButton")->isEnabled());

    PackListPage none({});
    choose(*none.view, 2);
    EXPECT_EQ(named<QLabel>(named<Placeholder>(none.view.get(), "emptyState"), "placeholderTitle")
                  ->text(),
              QStringLiteral("Noch nichts gepackt"));
    auto* orders = named<Placeholder>(none.view.get(), "emptyState")->findChild<BrandButton*>();
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->text(), QStringLiteral("Zu den Bestellungen"));
    none.store->setPage(Store::Page::packList);
    QTest::mouseClick(orders, Qt::LeftButton);
    EXPECT_EQ(none.store->page(), Store::Page::orders);
}

TEST(PackListView, RowsShowFallbacksAndOutsideTextAsPlainText) {
    JournalEntry e = pages::entry(1, today(), 1);
    e.recipient.clear();
    e.place.clear();
    e.envelope.reset();
    e.notes = {QStringLiteral("<b>Geschenk</b>"), QStringLiteral("Ohne Rechnung")};
    JournalItem old; // a line of a journal written before SKU and attributes were kept
    old.qty = QStringLiteral("3");
    old.title = QStringLiteral("<i>Wachstuch</i>");
    old.detail = QStringLiteral("Muster: Zitronen");
    old.image = QStringLiteral("javascript:alert(1)");
    e.items.append(old);
    JournalEntry boxed = pages::entry(2, today(), 2);
    boxed.envelope = QStringLiteral("B6");
    PackListPage page({e, boxed});

    PackRow* row = rowOf(*page.view, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(named<QLabel>(row, "recipient")->text(), QStringLiteral("Kunde unbekannt"));
    EXPECT_FALSE(named<QLabel>(row, "place")->isVisibleTo(row));
    EXPECT_FALSE(named<QLabel>(row, "envelope")->isVisibleTo(row));
    const QList<QLabel*> notes = allNamed<QLabel>(row, "note");
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0]->text(), QStringLiteral("<b>Geschenk</b>"));
    EXPECT_EQ(notes[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(PlainText::color(notes[1]), Brand::alert);
    ASSERT_EQ(allNamed<PackArticle>(row, "article").size(), 2);
    PackArticle* line = allNamed<PackArticle>(row, "article")[1];
    EXPECT_EQ(named<QLabel>(line, "sku")->text(), QStringLiteral("SKU unbekannt"));
    EXPECT_EQ(PlainText::color(named<QLabel>(line, "sku")), Brand::inkSoft);
    EXPECT_EQ(named<QLabel>(line, "title")->textFormat(), Qt::PlainText);
    EXPECT_TRUE(named<QLabel>(line, "title")->textInteractionFlags() & Qt::TextSelectableByMouse);
    ASSERT_EQ(named<PackPills>(line, "pills")->pills().size(), 1);
    EXPECT_EQ(named<PackPills>(line, "pills")->pills()[0]->attribute(),
              QStringLiteral("Muster: Zitronen"));
    EXPECT_EQ(named<JournalThumb>(line, "thumb")->url(),
              std::nullopt); // no web address: the photo symbol
    EXPECT_FALSE(named<JournalThumb>(line, "thumb")->hasPicture());

    PackRow* other = rowOf(*page.view, 2);
    EXPECT_EQ(named<QLabel>(other, "envelope")->text(), QStringLiteral("Verpackung: B6"));
    EXPECT_TRUE(named<QLabel>(other, "place")->isVisibleTo(other));
    EXPECT_EQ(allNamed<PackArticle>(other, "article").size(),
              1); // the reused lines shrink with the entry
}

TEST(PackListView, HoverTintsOpenRowsOnly) {
    PackListPage page({pages::entry(1, today(), 1), pages::entry(2, today(), 2)});
    PackRow* row = rowOf(*page.view, 1);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->hovering());
    EXPECT_EQ(named<PackCheck>(row, "check")->tint(), Brand::ink);
    const QImage hovered = row->grab().toImage();
    EXPECT_TRUE(uitest::near(hovered.pixelColor(row->width() - 3, 3), Brand::surface));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_EQ(named<PackCheck>(row, "check")->tint(), Brand::inkSoft);
    EXPECT_FALSE(
        uitest::near(row->grab().toImage().pixelColor(row->width() - 3, 3), Brand::surface));
}

// A packed row is drawn at half strength, but the focus ring on its checkbox at full: the
// seller sees where the keyboard is on a ticked parcel as plainly as on an open one.
TEST(PackListView, ATickedRowShowsItsFocusRingAtFullStrength) {
    const QDateTime now = QDateTime::currentDateTime();
    PackListPage page({pages::entry(1, today(), 1, now), pages::entry(2, today(), 2)});
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.view.get()));
    choose(*page.view, 1);
    for (const qint64 id : {1, 2}) {
        SCOPED_TRACE(id);
        PackRow* row = rowOf(*page.view, id);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->opacity(), id == 1 ? 0.5 : 1.0);
        auto* check = named<PackCheck>(row, "check");
        // Put there directly: Tab from outside the list would start at its first row.
        check->setFocus(Qt::OtherFocusReason);
        uitest::settle();
        ASSERT_TRUE(check->hasFocus());
        // Seen in the whole page, where the row's fading applies.
        const QImage shot = page.view->grab().toImage();
        const QPoint edge = check->mapTo(page.view.get(), QPoint(0, check->height() / 2));
        EXPECT_TRUE(uitest::near(shot.pixelColor(edge), Brand::honeyInk, 12));
        if (id == 1) uitest::shoot(page.view.get(), QStringLiteral("packlist-ticked-ring"));
    }
}

TEST(PackListView, LongJournalMakesRowsOnlyForWhatIsInView) {
    PackListPage page(pages::journal(2000));
    PackListView& view = *page.view;
    auto* list = named<LazyList>(&view, "entries");
    ASSERT_EQ(list->count(), 2000);
    const qint64 lastId = PackListOrder::printable(page.store->journal(), {}).last().id;
    const int made = int(list->findChildren<PackRow*>().size());
    EXPECT_LT(made, 30);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    uitest::settle();
    // At the end the last entry shows, in rows that were reused.
    EXPECT_EQ(rows(view).last()->entryId(), lastId);
    EXPECT_LE(list->findChildren<PackRow*>().size(), made + 2);
    uitest::shoot(&view, QStringLiteral("packlist-2000-end"));
}

TEST(PackListView, EnteringThePageMakesItAfreshAndOtherChangesKeepIt) {
    uitest::DemoStore files;
    Store& s = files.started();
    pages::setJournal(s, {pages::entry(1, today(), 1)});
    ContentViewParts parts;
    parts.packList = [](Store& store) -> QWidget* { return new PackListView(store); };
    ContentView window(s, parts);
    uitest::showAt(&window, QSize(1240, 780));
    s.setPage(Store::Page::packList);
    uitest::settle();
    QPointer<PackListView> first = window.findChild<PackListView*>();
    ASSERT_TRUE(first);
    choose(*first, 2);
    s.setStatus(QStringLiteral("irgendwas"), false);
    uitest::settle();
    EXPECT_EQ(window.findChild<PackListView*>(), first.data());
    EXPECT_TRUE(chosen(*first, 2));

    s.setPage(Store::Page::orders);
    uitest::settle();
    EXPECT_TRUE(first.isNull());
    s.setPage(Store::Page::packList);
    uitest::settle();
    auto* again = window.findChild<PackListView*>();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(chosen(*again, 0));
    EXPECT_EQ(window.screen(), QStringLiteral("packList"));
}

TEST_F(PackListPrint, ButtonStatesAndMessagesFollowThePrint) {
    PackListPage page({pages::entry(1, today(), 1), pages::entry(2, today(), 2)});
    PackListView& view = *page.view;
    Settings& settings = page.store->settings();
    settings.set(SettingsKeys::packPrinter, CupsQueues::pdfQueue());
    const int before = CupsQueues::settledJob(CupsQueues::pdfQueue());
    QTest::mouseClick(named<BrandButton>(&view, "printButton"), Qt::LeftButton);
    EXPECT_TRUE(printing(view));
    EXPECT_FALSE(named<BrandButton>(&view, "printButton")->isEnabled());
    EXPECT_EQ(printMessage(view)->text(), QStringLiteral("Bilder werden vorbereitet …"));
    ASSERT_TRUE(pages::waitUntil([&] { return !printing(view); }));
    EXPECT_EQ(printMessage(view)->text(), QStringLiteral("Gesendet an ") + CupsQueues::pdfQueue());
    EXPECT_EQ(PlainText::color(printMessage(view)), Brand::inkSoft);
    EXPECT_TRUE(named<BrandButton>(&view, "printButton")->isEnabled());
    EXPECT_GT(CupsQueues::settledJob(CupsQueues::pdfQueue()), before);

    settings.set(SettingsKeys::packPrinter, QStringLiteral("no-such-queue"));
    view.print();
    ASSERT_TRUE(pages::waitUntil([&] { return !printing(view); }));
    EXPECT_TRUE(printMessage(view)->text().startsWith(QStringLiteral("Druck fehlgeschlagen: ")))
        << qPrintable(printMessage(view)->text());
    EXPECT_EQ(PlainText::color(printMessage(view)), Brand::alert);

    // Without a pack-list printer the dialog decides; cancelled, nothing is said.
    settings.remove(SettingsKeys::packPrinter);
    cancelNextDialog();
    view.print();
    ASSERT_TRUE(pages::waitUntil([&] { return !printing(view); }));
    EXPECT_TRUE(printMessage(view)->text().isEmpty());
    EXPECT_FALSE(printMessage(view)->isVisibleTo(&view));
}

TEST_F(PackListPrint, APrintOutlivesItsPage) {
    PackListPage page({pages::entry(1, today(), 1)});
    page.store->settings().set(SettingsKeys::packPrinter, CupsQueues::pdfQueue());
    const int before = CupsQueues::settledJob(CupsQueues::pdfQueue());
    page.view->print();
    page.view.reset(); // the seller switched to another page
    EXPECT_TRUE(
        pages::waitUntil([&] { return CupsQueues::settledJob(CupsQueues::pdfQueue()) > before; }));
}

// From the keyboard alone: the filter, the order box and every parcel's tick box are Tab stops
// in reading order, each with its ring, also the parcels below the fold; Space ticks; the
// arrows and Page Up/Down scroll the list, the focus staying on a parcel in view.
TEST(PackListView, EveryControlAndEveryParcelIsReachedByTabAndWorkedByKeys) {
    PackListPage page(pages::journal(24));
    PackListView& view = *page.view;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* list = named<LazyList>(&view, "entries");
    ASSERT_GT(list->contentHeight(), 2 * list->viewport()->height());
    const auto rowAround = [](QWidget* stop) -> PackRow* {
        return stop ? qobject_cast<PackRow*>(stop->parentWidget()) : nullptr;
    };
    QList<qint64> ticks;
    std::vector<std::string> toolbar;
    // From the page itself, as after a click on its blank part.
    view.setFocus(Qt::OtherFocusReason);
    tabwalk::walk(&view, 80, [&](QWidget* stop) {
        if (PackRow* row = rowAround(stop))
            ticks << row->entryId();
        else
            toolbar.push_back(tabwalk::describe(stop));
    });
    EXPECT_EQ(toolbar,
              (std::vector<std::string>{"SegmentButton Nur offene", "SegmentButton Alle von heute",
                                        "SegmentButton Gepackt",
                                        "QCheckBox Letztes Label zuerst #newestFirstBox",
                                        "BrandButton Liste drucken #printButton"}));
    QList<qint64> all;
    for (const JournalEntry& e : PackListOrder::printable(page.store->journal(), {}))
        all << e.id;
    EXPECT_EQ(ticks, all);

    // Space ticks the parcel whose box has the focus (the first, after the toolbar).
    for (int i = 0; i < 10 && !rowAround(QApplication::focusWidget()); ++i)
        tabwalk::tab(&view);
    QWidget* box = QApplication::focusWidget();
    ASSERT_NE(rowAround(box), nullptr);
    const qint64 first = rowAround(box)->entryId();
    QTest::keyClick(box, Qt::Key_Space);
    uitest::settle();
    const auto packed = [&](qint64 id) {
        for (const JournalEntry& e : page.store->journal())
            if (e.id == id) return e.packedAt.has_value();
        return false;
    };
    EXPECT_TRUE(packed(first));
    uitest::shoot(&view, QStringLiteral("packlist-keyboard-ring"));

    // The keys scroll; the focus follows to a parcel wholly in view.
    QScrollBar* bar = list->verticalScrollBar();
    const auto focusInView = [&] {
        PackRow* row = rowAround(QApplication::focusWidget());
        return row && row->y() >= 0 && row->geometry().bottom() < list->viewport()->height();
    };
    // Tab came in at the first parcel in view, where the walk left the list: its end.
    ASSERT_GT(bar->value(), 0);
    const struct {
        Qt::Key key;
        int moved; // -1 up, 1 down
    } keys[] = {{Qt::Key_Home, -1},
                {Qt::Key_PageDown, 1},
                {Qt::Key_Down, 1},
                {Qt::Key_Up, -1},
                {Qt::Key_PageUp, -1}};
    for (const auto& k : keys) {
        SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
        const int before = bar->value();
        QTest::keyClick(QApplication::focusWidget(), k.key);
        uitest::settle();
        EXPECT_EQ(bar->value() > before, k.moved > 0);
        EXPECT_EQ(bar->value() < before, k.moved < 0);
        EXPECT_TRUE(focusInView());
    }
    EXPECT_EQ(bar->value(), 0);
    // Nothing else was ticked on the way.
    for (const qint64 id : all)
        EXPECT_EQ(packed(id), id == first) << id;
}

TEST(PackListView, PicturesWithDemoDataAndThreeHundredEntries) {
    PackListPage demo(Demo::packEntries(1));
    uitest::shoot(demo.view.get(), QStringLiteral("packlist-demo"));
    ASSERT_FALSE(rows(*demo.view).isEmpty());
    for (PackRow* row : rows(*demo.view))
        expectHoldsItsContent(row);
    PackListPage many(pages::journal(300));
    choose(*many.view, 1);
    uitest::shoot(many.view.get(), QStringLiteral("packlist-300"));
    // The page is filled with whole rows from the top, every one holding what it shows.
    const QList<PackRow*> shownRows = rows(*many.view);
    ASSERT_GE(shownRows.size(), 3);
    EXPECT_EQ(shownRows.first()->y(), 0);
    for (PackRow* row : shownRows)
        expectHoldsItsContent(row);
    auto* list = named<LazyList>(many.view.get(), "entries");
    EXPECT_GE(shownRows.last()->geometry().bottom(), list->viewport()->height() - 1);
}
