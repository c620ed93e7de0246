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
#include "ui/main/EditingFocus.h"
#include "ui/main/FileNotices.h"
#include "ui/main/GoodsColumn.h"
#include "ui/main/HeaderBar.h"
#include "ui/main/LabelNotices.h"
#include "ui/main/PackingTable.h"
#include "ui/main/QueueRail.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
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
    // A click anywhere on the packing table ends an entry's editing (see eventFilter).
    qApp->installEventFilter(this);
    focusFollower_ = connect(qApp, &QApplication::focusChanged, this,
                             [this](QWidget*, QWidget* now) { focusArrived(now); });
    sync();
}

ContentView::~ContentView() {
    // The widgets below clear their focus as they go, after this part of the object is gone.
    disconnect(focusFollower_);
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window starts with the focus on itself, in no control: Return prints and no first
    // button waits for it.
    if (!window()->focusWidget()) window()->setFocus(Qt::OtherFocusReason);
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        screen() == QStringLiteral("orders")) {
        auto* pressed = static_cast<QWidget*>(watched);
        QWidget* focused = QApplication::focusWidget();
        // A press on a control that a click does not focus (a button, a card, a row, the
        // blank table) takes the focus out of the field or control that held it, so the
        // editing ends and the window's keys act again. Presses in another window (a menu, a
        // dialog) and on fields that take the click themselves change nothing here.
        if (focused && focused != window() && pressed->window() == window() &&
            isAncestorOf(pressed) && focused != pressed && !focused->isAncestorOf(pressed)) {
            QWidget* taker = pressed;
            while (taker && !(taker->focusPolicy() & Qt::ClickFocus) && !taker->isWindow()) {
                taker = taker->parentWidget();
            }
            if (!taker || taker->isWindow()) EditingFocus::toNeutral(this);
        }
    }
    return QWidget::eventFilter(watched, event);
}

QList<QWidget*> ContentView::tableTabOrder() const {
    QList<QWidget*> regions{header_, fileNotices_, labelNotices_, rail_, goods_, decision_};
    if (actionBar_) regions << actionBar_;
    QList<QWidget*> order;
    for (QWidget* region : std::as_const(regions)) {
        if (!region || !region->isVisible()) continue;
        QList<QWidget*> found;
        for (QWidget* w : region->findChildren<QWidget*>()) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                found << w;
            }
        }
        if ((region->focusPolicy() & Qt::TabFocus) && region->isEnabled()) found.prepend(region);
        order += inReadingOrder(found);
    }
    return order;
}

QList<QWidget*> ContentView::inReadingOrder(QList<QWidget*> widgets) const {
    // Controls of one line (the action bar's buttons, two fields side by side) differ in
    // height and so in their tops: a line is every control that reaches down beside the first
    // one, read from left to right.
    const auto box = [this](const QWidget* w) {
        return QRect(w->mapTo(this, QPoint()), w->size());
    };
    std::stable_sort(widgets.begin(), widgets.end(), [&](const QWidget* a, const QWidget* b) {
        return box(a).center().y() < box(b).center().y();
    });
    QList<QWidget*> ordered;
    qsizetype lineStart = 0;
    while (lineStart < widgets.size()) {
        const QRect first = box(widgets[lineStart]);
        qsizetype lineEnd = lineStart + 1;
        while (lineEnd < widgets.size() && box(widgets[lineEnd]).top() < first.bottom() &&
               box(widgets[lineEnd]).center().y() <= first.bottom()) {
            ++lineEnd;
        }
        QList<QWidget*> line = widgets.mid(lineStart, lineEnd - lineStart);
        std::stable_sort(line.begin(), line.end(), [&](const QWidget* a, const QWidget* b) {
            return box(a).left() < box(b).left();
        });
        ordered += line;
        lineStart = lineEnd;
    }
    return ordered;
}

bool ContentView::focusNextPrevChild(bool next) {
    QWidget* focused = QApplication::focusWidget();
    if (screen() != QStringLiteral("onboarding") && focused && focused != window() &&
        isAncestorOf(focused) && (!focused->isVisible() || !focused->isEnabled())) {
        // The focused control is going away or turns off (a closed form, a row no longer
        // needed, the main button while it prints, a screen that gives way): the focus goes
        // back to the window rather than on into the next control, which may be an entry
        // that would start an edit nobody asked for.
        EditingFocus::toNeutral(this);
        return true;
    }
    if (screen() != QStringLiteral("orders")) return QWidget::focusNextPrevChild(next);
    const QList<QWidget*> order = tableTabOrder();
    if (order.isEmpty()) return QWidget::focusNextPrevChild(next);
    const qsizetype at = order.indexOf(focused);
    qsizetype to = 0;
    if (at < 0) {
        to = next ? 0 : order.size() - 1;
    } else {
        to = (at + (next ? 1 : -1) + order.size()) % order.size();
    }
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ContentView::bringIntoView(QWidget* target) {
    // Inner areas first (the packaging strip inside the decision column), so the outer one
    // scrolls to where the control then stands.
    for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
        // The rail keeps its selected card in view itself, with the card's group header.
        if (w == rail_) continue;
        if (auto* area = qobject_cast<QScrollArea*>(w);
            area && area->widget() && area->widget()->isAncestorOf(target)) {
            if (QLayout* layout = area->widget()->layout()) layout->activate();
            area->ensureWidgetVisible(target, 8, 8);
        }
    }
}

void ContentView::focusArrived(QWidget* now) {
    if (!now || now == window() || !isAncestorOf(now) || screen() == QStringLiteral("onboarding"))
        return;
    // Whatever takes the focus (by Tab, by a form that opens, by a row that follows its
    // product) comes into view in the column that scrolls it, now and again once the layouts
    // have settled around a part that has just been shown.
    bringIntoView(now);
    QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(now)] {
        if (target && target->hasFocus()) bringIntoView(target);
    });
}

QWidget* ContentView::buildStation() {
    auto* station = new QWidget(this);
    auto* column = new QVBoxLayout(station);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new HeaderBar(store_, station);
    header_ = header;
    header->setObjectName(QStringLiteral("header"));
    connect(header, &HeaderBar::settingsRequested, this, &ContentView::settingsRequested);
    column->addWidget(header);
    fileNotices_ = new FileNotices(store_, station);
    column->addWidget(fileNotices_);
    auto* progress = new DayProgress(store_, station);
    progress->setObjectName(QStringLiteral("dayProgress"));
    column->addWidget(progress);
    // Bought labels the seller must not lose sight of, above every page.
    labelNotices_ = new LabelNotices(store_, station);
    column->addWidget(labelNotices_);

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
    rail_ = rail;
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
    decision_ = decision;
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

void ContentView::turnTo(QStackedWidget* stack, QWidget* page) {
    if (stack->currentWidget() == page) return;
    // A control of the screen that gives way (the failed screen's "Erneut versuchen") hands
    // the focus to the window: left to the stack, it would go on to the first field of the
    // screen that comes, where it starts an edit and locks the table's keys.
    if (QWidget* focused = QApplication::focusWidget();
        focused && stack->currentWidget() && stack->currentWidget()->isAncestorOf(focused)) {
        EditingFocus::toNeutral(this);
    }
    stack->setCurrentWidget(page);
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
        turnTo(phases_, loading_);
        break;
    case Store::Phase::failed:
        failed_->setText(phase.message);
        turnTo(phases_, failed_);
        break;
    case Store::Phase::ready:
    case Store::Phase::needsSetup:
        turnTo(phases_, pages_);
        break;
    }

    showPage(store_.page());

    const std::optional<Order> current = store_.current();
    if (current) {
        showParcel(*current);
        turnTo(work_, parcelArea_);
    } else {
        shownParcel_.reset();
        turnTo(work_, empty_);
    }
    if (actionBar_) {
        actionBar_->setVisible(current.has_value());
    }

    // The keys act only while the packing table itself is on screen: not behind the wizard,
    // the loading or failed screens, or another page.
    const bool live = !store_.isEditing() && screen() == QStringLiteral("orders");
    for (QShortcut* shortcut : std::as_const(keys_)) {
        shortcut->setEnabled(live);
    }
}
