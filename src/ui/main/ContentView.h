#pragma once

#include "model/Order.h"
#include "settings/SettingsKeys.h"
#include "store/Store.h"

#include <QList>
#include <QWidget>
#include <functional>

class GoodsColumn;
class Placeholder;
class QShortcut;
class QStackedWidget;

// The views of the main window that other libraries build (the pages, the wizard); the
// application hands in what it links. A page or the wizard without a maker shows a
// placeholder naming it. The packing table's banner, decision column and action bar are this
// library's own (withPackingTable); a test may hand in others. The banner is made for each
// parcel shown; the decision column once, and it follows the selected parcel itself.
struct ContentViewParts {
    std::function<QWidget*(Store&)> onboarding;
    std::function<QWidget*(Store&)> packList;
    std::function<QWidget*(Store&)> history;
    std::function<QWidget*(Store&, const Order&)> combineBanner;
    std::function<QWidget*(Store&)> decisionColumn;
    std::function<QWidget*(Store&)> actionBar;
};

// The root of the main window. Shows the first-run wizard while the application is not
// connected (or the wizard is finishing), otherwise the header, the day's progress and one
// screen for the store's phase: loading, failed, or the page of the store (the packing
// table, the pack list, the history). The packing table's columns are made once and show
// each selected parcel in place. Owns the window-wide keys of the packing table: left
// and right step through the queue, 1 to 9 pick a postage product; they are off while an
// inline edit is open and on the other pages.
class ContentView : public QWidget {
    Q_OBJECT

public:
    explicit ContentView(Store& store, ContentViewParts parts = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    // Which screen shows (for tests and the window's title): "onboarding", "loading",
    // "failed", "orders", "packList" or "history".
    QString screen() const;

    // The wizard's view while it shows; null before.
    QWidget* onboarding() const { return onboarding_; }
    // Whether the arrow and digit keys are live.
    bool keysEnabled() const;

    void sync();

    static constexpr int decisionWidth = 348;
    // The settings key the wizard sets while it shows its last step after connecting.
    // The object name of the placeholder that stands in for a page without a maker.
    static inline const QString upcomingViewName = QStringLiteral("upcoming");
    static inline const QString& onboardingFinishingKey = SettingsKeys::onboardingFinishing.name;

protected:
    // Tab walks the packing table region by region (header, notices, queue, goods, decision,
    // action bar), each from top to bottom, and brings the control it reaches into view.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

signals:
    // The seller asked for the settings window (header button, failed panel).
    void settingsRequested();

private:
    QWidget* buildStation();
    QWidget* buildLoading();
    QWidget* buildTable();
    QWidget* pageOrPlaceholder(const std::function<QWidget*(Store&)>& make, const QString& name);
    // Shows the store's page. Entering the pack list or the history makes that page anew
    // (its filters, search and messages start fresh); leaving it lets it go.
    void showPage(Store::Page page);
    void showParcel(const Order& parcel);
    // The controls of the packing table that Tab reaches, in walking order.
    QList<QWidget*> tableTabOrder() const;
    // Lines from top to bottom, each from left to right.
    QList<QWidget*> inReadingOrder(QList<QWidget*> widgets) const;
    // Shows `page` of `stack`; the focus does not follow into the page that comes.
    void turnTo(QStackedWidget* stack, QWidget* page);
    void focusArrived(QWidget* now);
    // Scrolls every column around `target` so that it shows.
    void bringIntoView(QWidget* target);

    Store& store_;
    ContentViewParts parts_;
    QStackedWidget* screens_;
    QWidget* station_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* fileNotices_ = nullptr;
    QWidget* labelNotices_ = nullptr;
    QWidget* rail_ = nullptr;
    QWidget* decision_ = nullptr;
    QWidget* onboarding_ = nullptr;
    QStackedWidget* phases_ = nullptr;
    QWidget* loading_ = nullptr;
    Placeholder* failed_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QWidget* table_ = nullptr;
    QWidget* packList_ = nullptr;
    QWidget* history_ = nullptr;
    std::optional<Store::Page> shownPage_;
    QStackedWidget* work_ = nullptr;
    QWidget* parcelArea_ = nullptr;
    Placeholder* empty_ = nullptr;
    GoodsColumn* goods_ = nullptr;
    // The parcel the goods column was last given.
    std::optional<qint64> shownParcel_;
    QWidget* actionBar_ = nullptr;
    QList<QShortcut*> keys_;
    QMetaObject::Connection focusFollower_;
};
