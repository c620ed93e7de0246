#include "ui/common/StoreFollower.h"

#include "UiTesting.h"

#include <QStackedWidget>
#include <gtest/gtest.h>

// A view syncs for the parts it shows and only while it is shown: a hidden page does no work
// until it is shown again, and then syncs once for everything it missed.
TEST(StoreFollower, SyncsForItsPartsOnlyWhileShown) {
    uitest::DemoStore files;
    Store& store = files.started();
    QStackedWidget pages;
    auto* front = new QWidget;
    auto* back = new QWidget;
    pages.addWidget(front);
    pages.addWidget(back);
    int frontSyncs = 0;
    int backSyncs = 0;
    new StoreFollower(store, front, Store::Change::page, [&] { ++frontSyncs; });
    new StoreFollower(store, back, Store::Change::page, [&] { ++backSyncs; });
    uitest::showAt(&pages, QSize(400, 300));
    ASSERT_EQ(pages.currentWidget(), front);

    store.setEditing(true); // a part neither shows
    uitest::settle();
    EXPECT_EQ(frontSyncs, 0);
    EXPECT_EQ(backSyncs, 0);

    store.setPage(Store::Page::history);
    uitest::settle();
    store.setPage(Store::Page::packList);
    uitest::settle();
    EXPECT_EQ(frontSyncs, 2);
    EXPECT_EQ(backSyncs, 0);

    pages.setCurrentWidget(back);
    uitest::settle();
    EXPECT_EQ(backSyncs, 1);
    pages.setCurrentWidget(front); // nothing changed meanwhile: nothing to do
    uitest::settle();
    EXPECT_EQ(frontSyncs, 2);
}

// A banner that hides itself while it has nothing to say still hears of the change that
// brings it back, as long as the column it sits in is shown; a hidden column keeps it quiet.
TEST(StoreFollower, ASelfHidingViewFollowsItsParent) {
    uitest::DemoStore files;
    Store& store = files.started();
    QWidget column;
    auto* banner = new QWidget(&column);
    int syncs = 0;
    new StoreFollower(
        store, banner, Store::Change::status, [&] { ++syncs; }, StoreFollower::Visibility::parent);
    uitest::showAt(&column, QSize(400, 300));
    banner->hide();

    store.setStatus(QStringLiteral("eins"), false);
    uitest::settle();
    EXPECT_EQ(syncs, 1);

    column.hide();
    store.setStatus(QStringLiteral("zwei"), false);
    uitest::settle();
    EXPECT_EQ(syncs, 1);
    column.show();
    uitest::settle();
    EXPECT_EQ(syncs, 2);
}
