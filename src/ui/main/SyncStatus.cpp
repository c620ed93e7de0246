/*
 * Turns the load state of the store into a line of text, a warning symbol and a tooltip. sync()
 * takes one snapshot through state() and hands it to the static functions label() and hint(),
 * which depend only on their arguments and the locale. It runs at construction, on each tick of
 * the timer and when the store reports a change of phase.
 */
#include "ui/main/SyncStatus.h"

#include "store/Store.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QTimer>

QString SyncStatus::shortTime(const QDateTime& time) {
    return QLocale().toString(time.time(), QLocale::ShortFormat);
}

QString SyncStatus::age(const QDateTime& from, const QDateTime& to) {
    // Whole minutes, rounded down: 59 seconds give "gerade eben", 119 minutes give "vor 1 Std.". A
    // start later than `to` gives zero or less and also reads "gerade eben". Hours are not turned
    // into days.
    const qint64 minutes = from.secsTo(to) / 60; // truncated toward zero
    if (minutes < 1) {
        return QStringLiteral("gerade eben");
    }
    if (minutes < 60) {
        return QStringLiteral("vor %1 Min.").arg(minutes);
    }
    return QStringLiteral("vor %1 Std.").arg(minutes / 60);
}

QString SyncStatus::label(const State& state, const QDateTime& now) {
    // The order decides: a running load hides the error of the previous one, and without a first
    // load there is no time to show, so the text stays empty.
    if (state.refreshing) {
        return state.demo ? QStringLiteral("Lade …") : QStringLiteral("Rufe Billbee ab …");
    }
    if (!state.lastLoaded) {
        return {};
    }
    if (state.refreshError) {
        return QStringLiteral("Abruf fehlgeschlagen · Stand ") + shortTime(*state.lastLoaded);
    }
    return QStringLiteral("Aktualisiert ") + age(*state.lastLoaded, now);
}

QString SyncStatus::hint(const State& state) {
    // While a new load runs the old error is left out, and the tooltip falls back to the time of
    // the last load.
    if (state.refreshError && !state.refreshing) {
        return *state.refreshError + u'\n' + QStringLiteral("Angezeigt wird der Stand von ") +
               (state.lastLoaded ? shortTime(*state.lastLoaded) : QString()) +
               QStringLiteral(" Uhr.");
    }
    if (state.lastLoaded) {
        return QStringLiteral("Letzter Abruf von Billbee: ") + shortTime(*state.lastLoaded) +
               QStringLiteral(" Uhr");
    }
    return {};
}

SyncStatus::SyncStatus(Store& store, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , clock_(new QTimer(this)) {
    const QFont font = BrandFont::body(13, QFont::Medium);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    symbol_ = new QLabel(this);
    symbol_->setPixmap(BrandIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                         Brand::alert, 11, devicePixelRatioF()));
    symbol_->setObjectName(QStringLiteral("syncSymbol"));
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    text_ = PlainText::label(QString(), font, Brand::inkSoft, this);
    text_->setObjectName(QStringLiteral("syncText"));
    row->addWidget(text_, 0, Qt::AlignVCenter);
    clock_->setInterval(refreshSeconds * 1000);
    connect(clock_, &QTimer::timeout, this, &SyncStatus::sync);
    clock_->start();
    // The follower becomes a child of this widget, which deletes it. It holds back changes that
    // arrive while the widget is hidden and syncs on the next show.
    new StoreFollower(store_, this, Store::Change::phase, [this] { sync(); });
    // The follower and the timer act only later, so this call fills in the first state. It needs
    // both labels to exist.
    sync();
}

SyncStatus::State SyncStatus::state() const {
    return State{store_.isRefreshing(), store_.demo(), store_.lastLoaded(), store_.refreshError()};
}

void SyncStatus::sync() {
    const State now = state();
    const bool error = now.refreshError && !now.refreshing;
    symbol_->setVisible(error);
    PlainText::setText(text_, label(now, QDateTime::currentDateTime()));
    PlainText::setColor(text_, error ? Brand::alert : Brand::inkSoft);
    const QString tip = PlainText::toolTip(hint(now));
    // setToolTip() sends a change event even for the same text, so the regular ticks skip it.
    if (toolTip() != tip) {
        setToolTip(tip);
    }
}
