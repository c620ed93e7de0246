/*
 * Shows the settings window: a sidebar of pane buttons on the left and the chosen pane in a scroll
 * area on the right. A click goes through choose to buildPane, which throws the old pane away and
 * makes a new one with makeSettingsPane. Separately, each Settings::changed signal reaches
 * settingsChanged, which compares the watched values with the last snapshot and shows or withdraws
 * the "Gespeichert" badge. The saved_ flag, the hideSaved_ timer and the fade animation work
 * together on that badge, so they have to be changed together.
 */
#include "ui/settings/SettingsView.h"

#include "settings/Settings.h"
#include "store/Store.h"
#include "ui/common/KeyboardReach.h"
#include "ui/common/Lines.h"
#include "ui/common/PlainText.h"
#include "ui/settings/ConnectionPane.h"
#include "ui/settings/FlowPane.h"
#include "ui/settings/ItemDataPane.h"
#include "ui/settings/PackagingPane.h"
#include "ui/settings/PrinterPane.h"
#include "ui/settings/RulesPane.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/WatchedSettings.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The layout margins of 12 on each side leave 172 px for a pane button.
constexpr int sidebarWidth = 196;

// The sidebar's wash: ivory at half strength over the page.
class Sidebar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Brand::withOpacity(Brand::ivory, 0.5));
    }
};

} // namespace

// "Gespeichert" with its check mark on a surface capsule with a faint ink outline.
class SavedBadge : public QWidget {
public:
    explicit SavedBadge(QWidget* parent) : QWidget(parent) {
        // The badge floats over the pane, so clicks on it must reach the controls beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(6);
        const QFont font = BrandFont::body(13, QFont::DemiBold);
        auto* mark = new QLabel(this);
        const int side = QFontMetrics(font).ascent();
        mark->setPixmap(BrandIcon::pixmap(QStringLiteral("checkmark.circle.fill"), Brand::ink, side,
                                          devicePixelRatioF()));
        row->addWidget(mark);
        row->addWidget(PlainText::label(QStringLiteral("Gespeichert"), font, Brand::ink, this));
        adjustSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the 1 px outline lies fully inside the widget; a radius
        // of half the height makes the ends round.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Brand::withOpacity(Brand::ink, 0.1), 1));
        painter.setBrush(Brand::surface);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

// The snapshot is taken before any pane exists, so the first real change has something to be
// compared with. beforeBadge_ copies snapshot_, which therefore has to be declared before it in
// the class.
SettingsView::SettingsView(Store& store, SettingsServices services, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , services_(std::move(services))
    , snapshot_(WatchedSettings::stored(store.settings()))
    , beforeBadge_(snapshot_) {
    setFixedSize(fixedSize);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::page);
    palette.setColor(QPalette::WindowText, Brand::ink);
    palette.setColor(QPalette::Base, Brand::page);
    palette.setColor(QPalette::Text, Brand::ink);
    palette.setColor(QPalette::Highlight, Brand::honeyInk);
    setPalette(palette);
    setFont(BrandFont::body(14));

    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);

    auto* sidebar = new Sidebar(this);
    sidebar->setFixedWidth(sidebarWidth);
    auto* entries = new QVBoxLayout(sidebar);
    entries->setContentsMargins(12, 12, 12, 16);
    entries->setSpacing(3);
    QLabel* title = PlainText::label(QStringLiteral("Einstellungen"),
                                     BrandFont::display(18, QFont::DemiBold), Brand::ink, sidebar);
    title->setContentsMargins(10, 0, 10, 10);
    entries->addWidget(title);
    for (const SettingsPane pane : SettingsPanes::all()) {
        auto* button = new PaneButton(pane, pane == pane_, sidebar);
        connect(button, &QAbstractButton::clicked, this, [this, pane] { choose(pane); });
        buttons_.append(button);
        entries->addWidget(button);
    }
    entries->addStretch(1);
    frame->addWidget(sidebar);
    frame->addWidget(new VLine(this));

    content_ = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(content_, 1);

    badge_ = new SavedBadge(content_);
    badge_->setObjectName(QStringLiteral("savedBadge"));
    fade_ = new QGraphicsOpacityEffect(badge_);
    fade_->setOpacity(0);
    badge_->setGraphicsEffect(fade_);
    badge_->hide();
    fading_ = new QPropertyAnimation(fade_, "opacity", this);
    // Runs after both fades. saved_ tells them apart: only a finished fade-out hides the badge,
    // while after a fade-in it stays visible until the timer fires.
    connect(fading_, &QPropertyAnimation::finished, this, [this] {
        if (!saved_) badge_->hide();
    });
    hideSaved_ = new QTimer(this);
    hideSaved_->setSingleShot(true);
    hideSaved_->setInterval(savedMilliseconds);
    connect(hideSaved_, &QTimer::timeout, this, [this] { setSaved(false); });

    connect(&store_.settings(), &Settings::changed, this, &SettingsView::settingsChanged);
    buildPane();
    KeyboardReach::enable(this);
}

// A click on the pane already shown does nothing, so its scroll position and half-typed fields
// survive.
void SettingsView::choose(SettingsPane pane) {
    if (pane == pane_) return;
    pane_ = pane;
    for (PaneButton* button : buttons_)
        button->setActive(button->pane() == pane);
    buildPane();
}

void SettingsView::buildPane() {
    // The whole scroll area goes with the pane, so the next one starts at the top with the
    // initial state of all its fields. Hidden first: a field the seller is still in takes its
    // leave while the pane is whole.
    if (scroll_) scroll_->hide();
    // Takes the header and the pane with it, as they are children of the scroll area, and also
    // removes it from the layout of content_, which so holds one scroll area at a time.
    delete scroll_;
    scroll_ = new QScrollArea(content_);
    scroll_->setObjectName(QStringLiteral("scrollArea"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes through the pane's controls, never to the area around them, which shows no
    // ring; the area still brings the control with the focus into view.
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(30, 12, 30, 28);
    column->setSpacing(22);
    const SettingsPaneInfo& info = SettingsPanes::info(pane_);
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(
        PlainText::label(info.title, BrandFont::display(24, QFont::DemiBold), Brand::ink, inner));
    QLabel* subtitle = PlainText::label(info.subtitle, BrandFont::body(14), Brand::inkSoft, inner);
    subtitle->setWordWrap(true);
    header->addWidget(subtitle);
    column->addLayout(header);
    QWidget* paneView = makeSettingsPane(pane_, store_, services_);
    paneView->setParent(inner);
    column->addWidget(paneView);
    column->addStretch(1);
    scroll_->setWidget(inner);
    // QScrollArea::setWidget switches the widget's background filling on, so it has to be switched
    // off after that call. The page colour painted by the view then shows through both layers.
    scroll_->viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    content_->layout()->addWidget(scroll_);
    scroll_->show();
    // The new scroll area is a younger sibling of the badge and would otherwise cover it.
    badge_->raise();
}

// Changes that leave the watched values as they were are ignored. beforeBadge_ holds the values
// from before the badge came up. Going from A to B stores A and shows the badge; a further change
// to C keeps A and restarts the timer; a return to A counts as nothing saved and removes the
// badge. The return to A is treated the same when the badge has already faded, since beforeBadge_
// is not overwritten in that case.
void SettingsView::settingsChanged() {
    QMap<QString, QVariant> fresh = WatchedSettings::stored(store_.settings());
    if (fresh == snapshot_) return;
    if (!saved_ && fresh != beforeBadge_) beforeBadge_ = snapshot_;
    snapshot_ = std::move(fresh);
    if (snapshot_ == beforeBadge_) {
        // Gone at once, not faded: it would stand beside the hint of a refused entry.
        hideSaved_->stop();
        fading_->stop();
        fade_->setOpacity(0);
        saved_ = false;
        badge_->hide();
        return;
    }
    setSaved(true);
    hideSaved_->start();
}

// Starts a fade only when the state flips. A second change while the badge is up leaves the
// animation alone, and settingsChanged merely restarts the timer. saved_ is set before the fade
// starts because the finished handler reads it.
void SettingsView::setSaved(bool saved) {
    const bool wasSaved = saved_;
    saved_ = saved;
    if (saved == wasSaved) return;
    fading_->stop();
    // Starts from the current opacity, so a fade-out interrupted at 0.4 rises from there without a
    // jump.
    fading_->setStartValue(fade_->opacity());
    if (saved) {
        placeBadge();
        badge_->show();
        badge_->raise();
        fading_->setDuration(150);
        fading_->setEasingCurve(QEasingCurve::OutCubic);
        fading_->setEndValue(1.0);
    } else {
        fading_->setDuration(300);
        fading_->setEasingCurve(QEasingCurve::InCubic);
        fading_->setEndValue(0.0);
    }
    fading_->start();
}

// Keeps the badge 24 px from the right edge and 14 px from the top of the content area. It is in
// no layout, so it is placed again on each resize and before each showing.
void SettingsView::placeBadge() {
    badge_->adjustSize();
    badge_->move(content_->width() - 24 - badge_->width(), 14);
}

void SettingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBadge();
}

// Returns a new pane without a parent; the caller has to take ownership, as buildPane does with
// setParent. The null at the end is reached only for a value without a case, and buildPane uses
// the result unchecked, so a new enumerator must get its case here.
QWidget* makeSettingsPane(SettingsPane pane, Store& store, const SettingsServices& services) {
    switch (pane) {
    case SettingsPane::billbee:
        return new ConnectionPane(store, services);
    case SettingsPane::printer:
        return new PrinterPane(store);
    case SettingsPane::flow:
        return new FlowPane(store);
    case SettingsPane::packaging:
        return new PackagingPane(store);
    case SettingsPane::items:
        return new ItemDataPane(store);
    case SettingsPane::rules:
        return new RulesPane(store);
    }
    return nullptr;
}
