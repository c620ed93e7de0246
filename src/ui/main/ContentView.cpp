#include "ui/main/ContentView.h"

#include "settings/Settings.h"
#include "store/Store.h"
#include "ui/common/Lines.h"
#include "ui/common/Placeholder.h"
#include "ui/common/PlainText.h"
#include "ui/common/Spinner.h"
#include "ui/common/StoreFollower.h"
#include "ui/common/WindowLook.h"
#include "ui/main/DayProgress.h"
#include "ui/main/FileNotices.h"
#include "ui/main/GoodsColumn.h"
#include "ui/main/HeaderBar.h"
#include "ui/main/LabelNotices.h"
#include "ui/main/PackingTable.h"
#include "ui/main/QueueRail.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"

#include <QHBoxLayout>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

ContentView::ContentView(Store& store, ContentViewParts parts, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , parts_(withPackingTable(std::move(parts)))
    , screens_(new QStackedWidget(this)) {
    WindowLook::apply(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(screens_);
    station_ = buildStation();
    screens_->addWidget(station_);

    // The packing table's keys, live in the whole window.
    const auto key = [this](QKeySequence sequence, std::function<void()> action) {
        auto* shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
        keys_.append(shortcut);
    };
    key(QKeySequence(Qt::Key_Left), [this] { store_.move(-1); });
    key(QKeySequence(Qt::Key_Right), [this] { store_.move(1); });
    for (int digit = 1; digit <= 9; ++digit) {
        key(QKeySequence(Qt::Key_0 + digit), [this, digit] { store_.pickShortlist(digit - 1); });
    }

    new StoreFollower(store_, this,
                      Store::Change::phase | Store::Change::page | Store::Change::orders |
                          Store::Change::selection | Store::Change::editing,
                      [this] { sync(); });
    connect(&store_.settings(), &Settings::changed, this, [this](const QString& changedKey) {
        if (changedKey == onboardingFinishingKey) {
            sync();
        }
    });
    sync();
}

QWidget* ContentView::buildStation() {
    auto* station = new QWidget(this);
    auto* column = new QVBoxLayout(station);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new HeaderBar(store_, station);
    header->setObjectName(QStringLiteral("header"));
    connect(header, &HeaderBar::settingsRequested, this, &ContentView::settingsRequested);
    column->addWidget(header);
    column->addWidget(new FileNotices(store_, station));
    auto* progress = new DayProgress(store_, station);
    progress->setObjectName(QStringLiteral("dayProgress"));
    column->addWidget(progress);
    // Bought labels the seller must not lose sight of, above every page.
    column->addWidget(new LabelNotices(store_, station));

    phases_ = new QStackedWidget(station);
    loading_ = buildLoading();
    phases_->addWidget(loading_);

    auto* retry = new BrandButton(QStringLiteral("Erneut versuchen"), InkButtonStyle(15));
    connect(retry, &QAbstractButton::clicked, this, [this] { store_.reload(); });
    auto* settings = new BrandButton(QStringLiteral("Einstellungen"), GhostButtonStyle(15));
    connect(settings, &QAbstractButton::clicked, this, &ContentView::settingsRequested);
    failed_ = new Placeholder(QStringLiteral("Bestellungen konnten nicht geladen werden"),
                              QString(), {retry, settings}, phases_);
    failed_->setObjectName(QStringLiteral("failed"));
    phases_->addWidget(failed_);

    pages_ = new QStackedWidget(phases_);
    table_ = buildTable();
    pages_->addWidget(table_);
    phases_->addWidget(pages_);
    column->addWidget(phases_, 1);
    return station;
}

QWidget* ContentView::buildLoading() {
    auto* loading = new QWidget(this);
    auto* column = new QVBoxLayout(loading);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new Spinner(32, Brand::honey, loading), 0, Qt::AlignHCenter);
    auto* text = PlainText::label(QStringLiteral("Lade Bestellungen …"), BrandFont::body(15),
                                  Brand::inkSoft, loading);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return loading;
}

QWidget* ContentView::buildTable() {
    auto* table = new QWidget(this);
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* rail = new QueueRail(store_, table);
    rail->setObjectName(QStringLiteral("rail"));
    rail->setFixedWidth(QueueRail::railWidth);
    row->addWidget(rail);
    row->addWidget(new VLine(table));

    work_ = new QStackedWidget(table);
    parcelArea_ = new QWidget(work_);
    auto* parcel = new QHBoxLayout(parcelArea_);
    parcel->setContentsMargins(0, 0, 0, 0);
    parcel->setSpacing(0);
    goods_ = new GoodsColumn(store_, parcelArea_);
    parcel->addWidget(goods_, 1);
    parcel->addWidget(new VLine(parcelArea_));
    QWidget* decision = parts_.decisionColumn ? parts_.decisionColumn(store_) : new QWidget;
    decision->setParent(parcelArea_);
    decision->setObjectName(QStringLiteral("decision"));
    decision->setFixedWidth(decisionWidth);
    parcel->addWidget(decision);
    work_->addWidget(parcelArea_);
    auto* reload = new BrandButton(QStringLiteral("Neu laden"), InkButtonStyle(15));
    connect(reload, &QAbstractButton::clicked, this, [this] { store_.reload(); });
    empty_ = new Placeholder(QStringLiteral("Keine offenen Bestellungen"),
                             QStringLiteral("Alles verschickt."), {reload}, work_);
    empty_->setObjectName(QStringLiteral("empty"));
    work_->addWidget(empty_);
    row->addWidget(work_, 1);
    column->addLayout(row, 1);

    if (parts_.actionBar) {
        actionBar_ = parts_.actionBar(store_);
        actionBar_->setParent(table);
        actionBar_->setObjectName(QStringLiteral("actionBar"));
        column->addWidget(actionBar_);
    }
    return table;
}

QWidget* ContentView::pageOrPlaceholder(const std::function<QWidget*(Store&)>& make,
                                        const QString& name) {
    if (make) {
        return make(store_);
    }
    auto* upcoming = new Placeholder(name, QStringLiteral("Diese Seite folgt."));
    upcoming->setObjectName(upcomingViewName);
    return upcoming;
}

void ContentView::showPage(Store::Page page) {
    if (shownPage_ == page) return;
    shownPage_ = page;
    // Deleted later: this may run inside a signal the old page sent.
    for (QWidget** old : {&packList_, &history_}) {
        if (*old) {
            pages_->removeWidget(*old);
            (*old)->hide();
            (*old)->deleteLater();
            *old = nullptr;
        }
    }
    switch (page) {
    case Store::Page::orders:
        pages_->setCurrentWidget(table_);
        break;
    case Store::Page::packList:
        packList_ = pageOrPlaceholder(parts_.packList, QStringLiteral("Packliste"));
        pages_->addWidget(packList_);
        pages_->setCurrentWidget(packList_);
        break;
    case Store::Page::history:
        history_ = pageOrPlaceholder(parts_.history, QStringLiteral("Historie"));
        pages_->addWidget(history_);
        pages_->setCurrentWidget(history_);
        break;
    }
}

void ContentView::showParcel(const Order& parcel) {
    if (shownParcel_ == parcel.id) return;
    shownParcel_ = parcel.id;
    goods_->showParcel(parcel,
                       parts_.combineBanner ? parts_.combineBanner(store_, parcel) : nullptr);
}

bool ContentView::keysEnabled() const {
    return !keys_.isEmpty() && keys_.first()->isEnabled();
}

QString ContentView::screen() const {
    if (screens_->currentWidget() == onboarding_ && onboarding_) {
        return QStringLiteral("onboarding");
    }
    if (phases_->currentWidget() == loading_) return QStringLiteral("loading");
    if (phases_->currentWidget() == failed_) return QStringLiteral("failed");
    if (pages_->currentWidget() == packList_ && packList_) return QStringLiteral("packList");
    if (pages_->currentWidget() == history_ && history_) return QStringLiteral("history");
    return QStringLiteral("orders");
}

void ContentView::sync() {
    const Store::Phase phase = store_.phase();
    const bool wizard = phase.kind == Store::Phase::needsSetup ||
                        store_.settings().get(SettingsKeys::onboardingFinishing);
    if (wizard) {
        if (!onboarding_ || screens_->currentWidget() != onboarding_) {
            // Made afresh on every switch into it: the wizard reads the stored credentials,
            // its step and the printers when it comes on screen.
            if (onboarding_) {
                screens_->removeWidget(onboarding_);
                onboarding_->deleteLater();
            }
            onboarding_ = pageOrPlaceholder(parts_.onboarding, QStringLiteral("Einrichtung"));
            screens_->addWidget(onboarding_);
        }
        screens_->setCurrentWidget(onboarding_);
    } else {
        screens_->setCurrentWidget(station_);
    }

    switch (phase.kind) {
    case Store::Phase::loading:
        phases_->setCurrentWidget(loading_);
        break;
    case Store::Phase::failed:
        failed_->setText(phase.message);
        phases_->setCurrentWidget(failed_);
        break;
    case Store::Phase::ready:
    case Store::Phase::needsSetup:
        phases_->setCurrentWidget(pages_);
        break;
    }

    showPage(store_.page());

    const std::optional<Order> current = store_.current();
    if (current) {
        showParcel(*current);
        work_->setCurrentWidget(parcelArea_);
    } else {
        shownParcel_.reset();
        work_->setCurrentWidget(empty_);
    }
    if (actionBar_) {
        actionBar_->setVisible(current.has_value());
    }

    const bool live = !store_.isEditing() && store_.page() == Store::Page::orders;
    for (QShortcut* shortcut : std::as_const(keys_)) {
        shortcut->setEnabled(live);
    }
}
