/*
 * Builds the top bar once and from then on mirrors the store into it. Clicks on the tabs and the
 * reload button go to the store, and the bar does not change its own display in answer to them.
 * sync() reads page, counts, demo state and refresh state back from the store, once at the end of
 * construction and again through the follower. The settings button is the exception: it emits
 * settingsRequested() and leaves the rest to whoever is connected.
 */
#include "ui/main/HeaderBar.h"

#include "store/Store.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/main/BrandMark.h"
#include "ui/main/Capsule.h"
#include "ui/main/IconButton.h"
#include "ui/main/NavItem.h"
#include "ui/main/SyncStatus.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QHBoxLayout>
#include <QShortcut>

// The second number is the sum and not the open count: 3 done and 5 open give "3/8 erledigt". With
// nothing done and nothing open it reads "0/0 erledigt".
QString HeaderBar::doneText(int done, int open) {
    return QStringLiteral("%1/%2 erledigt").arg(done).arg(done + open);
}

HeaderBar::HeaderBar(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setAutoFillBackground(true);
    // Changes a copy of the current palette, so the other colour roles stay as they were. The
    // window colour shows because the background is filled automatically.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::page);
    setPalette(palette);
    // 36 + 12 + 12 makes the bar 60 px high; the layout margins below use the same paddings, which
    // leaves rowHeight for the content.
    setFixedHeight(rowHeight + paddingTop + paddingBottom);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(paddingX, paddingTop, paddingX, paddingBottom);
    row->setSpacing(0);

    row->addWidget(new BrandMark(this), 0, Qt::AlignVCenter);
    row->addSpacing(20);
    // This stretch and the equal one after the tabs share the free width, so the tabs sit midway
    // between the brand mark and the right-hand group. They shift a little when that group changes
    // its width, for instance when the demo badge appears.
    row->addStretch(1);

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(26);
    // The counts start at 0. sync() fills in those of the orders and pack list tabs, while the
    // history tab keeps its 0.
    orders_ = new NavItem(QStringLiteral("Bestellungen"), 0, Brand::alert, true, this);
    packList_ = new NavItem(QStringLiteral("Packliste"), 0, Brand::honeyInk, false, this);
    history_ = new NavItem(QStringLiteral("Historie"), 0, Brand::inkSoft, false, this);
    orders_->setObjectName(QStringLiteral("ordersTab"));
    packList_->setObjectName(QStringLiteral("packListTab"));
    history_->setObjectName(QStringLiteral("historyTab"));
    for (NavItem* tab : {orders_, packList_, history_}) {
        tabs->addWidget(tab, 0, Qt::AlignVCenter);
    }
    // The click only tells the store. Which tab looks active is decided in sync() from
    // store_.page(), so the tabs also follow a page change made elsewhere.
    connect(orders_, &QAbstractButton::clicked, this,
            [this] { store_.setPage(Store::Page::orders); });
    connect(packList_, &QAbstractButton::clicked, this,
            [this] { store_.setPage(Store::Page::packList); });
    connect(history_, &QAbstractButton::clicked, this,
            [this] { store_.setPage(Store::Page::history); });
    row->addLayout(tabs);

    row->addSpacing(20);
    row->addStretch(1);

    auto* right = new QHBoxLayout;
    right->setSpacing(10);
    demo_ = new Capsule(QStringLiteral("Demo"), BrandFont::body(12, QFont::DemiBold),
                        Brand::honeyTint, Brand::honeyInk, 9, 3, this);
    demo_->setObjectName(QStringLiteral("demoBadge"));
    right->addWidget(demo_, 0, Qt::AlignVCenter);
    done_ = PlainText::label(QString(), BrandFont::body(14, QFont::Medium), Brand::inkSoft, this);
    done_->setObjectName(QStringLiteral("doneCounter"));
    right->addWidget(done_, 0, Qt::AlignVCenter);
    auto* syncStatus = new SyncStatus(store_, this);
    syncStatus->setObjectName(QStringLiteral("syncStatus"));
    right->addWidget(syncStatus, 0, Qt::AlignVCenter);
    reload_ = new IconButton(QStringLiteral("arrow.clockwise"),
                             QStringLiteral("Neu laden (Strg+R)"), this);
    reload_->setObjectName(QStringLiteral("reload"));
    connect(reload_, &QAbstractButton::clicked, this, [this] { store_.reload(); });
    right->addWidget(reload_, 0, Qt::AlignVCenter);
    auto* settings =
        new IconButton(QStringLiteral("gearshape"), QStringLiteral("Einstellungen (Strg+,)"), this);
    settings->setObjectName(QStringLiteral("settingsButton"));
    connect(settings, &QAbstractButton::clicked, this, &HeaderBar::settingsRequested);
    right->addWidget(settings, 0, Qt::AlignVCenter);
    row->addLayout(right);

    auto* reloadKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    // The key works wherever the focus is within the window, not just in the bar.
    reloadKey->setContext(Qt::WindowShortcut);
    connect(reloadKey, &QShortcut::activated, this, [this] { store_.reload(); });

    using Change = Store::Change;
    new StoreFollower(store_, this, Change::page | Change::orders | Change::journal | Change::phase,
                      [this] { sync(); });
    // The widgets above were created with placeholder values, so they are filled here without
    // waiting for a first store change.
    sync();
}

// Safe to repeat at any time: each value is read from the store anew and nothing is added up here.
void HeaderBar::sync() {
    const Store::Page page = store_.page();
    orders_->setActive(page == Store::Page::orders);
    packList_->setActive(page == Store::Page::packList);
    history_->setActive(page == Store::Page::history);
    orders_->setCount(static_cast<int>(store_.needsHelp().size()));
    packList_->setCount(store_.unpackedCount());
    demo_->setVisible(store_.demo());
    PlainText::setText(done_, doneText(store_.doneToday(), static_cast<int>(store_.open().size())));
    reload_->setBusy(store_.isRefreshing());
}
