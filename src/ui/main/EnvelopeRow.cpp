/*
 * Shows the packagings as a sideways-scrolling line of pills, with a line on weight and thickness
 * below. EnvelopeRow::sync() copies the selected parcel into order_, rebuilds the pills when the
 * packaging list differs from pilled_, tints the current one and scrolls it into view. A click
 * goes through pick() to the store; the tint is set from the store's state, not by the click.
 * PillStrip does the scrolling and lays a StripFade over its viewport, which reads the scroll bar
 * to see which edges to fade.
 */
#include "ui/main/EnvelopeRow.h"

#include "settings/Settings.h"
#include "store/PostageText.h"
#include "store/Store.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/main/MissingItemData.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/HandCursor.h"
#include "ui/theme/KeyFocus.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {

// Measuring and painting share this font, so the width from sizeHint() fits the drawn text.
QFont pillFont() {
    return BrandFont::body(11, QFont::DemiBold);
}

} // namespace

PackagingPill::PackagingPill(const Packaging& packaging, QWidget* parent)
    : QAbstractButton(parent)
    , id_(packaging.id) {
    setObjectName(QStringLiteral("packaging"));
    setText(packaging.name);
    KeyFocus::attach(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    handCursor(this);
}

void PackagingPill::setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    update();
}

QSize PackagingPill::sizeHint() const {
    const QFontMetricsF metrics(pillFont());
    // The 16 and 6 are twice the 8 and 3 that paintEvent() keeps free at the edges. Rounding up
    // leaves room for the whole text: one 40.3 wide gives 57.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 16)),
                 static_cast<int>(std::ceil(metrics.height() + 6)));
}

void PackagingPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(current_ ? Brand::honeyTint : Brand::withOpacity(Brand::ivory, 0.8));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    painter.setFont(pillFont());
    painter.setPen(current_ ? Brand::honeyInk : Brand::inkSoft);
    painter.drawText(QRectF(rect()).adjusted(8, 3, -8, -3), Qt::AlignCenter | Qt::TextSingleLine,
                     text());
    if (hasFocus()) {
        KeyFocus::paintMark(painter, QRectF(rect()), 5);
    }
}

namespace {

// Fades the pills out towards an edge beyond which more of them lie.
class StripFade : public QWidget {
public:
    StripFade(QScrollBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
        // The fade lies over the outermost pills, so clicks there must pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // `from` is the solid edge and `to` the clear one. On the right `from` is the larger,
        // hence min and abs: a width of 200 runs from 200 to 178 and fills the 22 pixels from 178
        // on.
        const auto fade = [&](qreal from, qreal to) {
            QLinearGradient gradient(from, 0, to, 0);
            gradient.setColorAt(0, Brand::surface);
            gradient.setColorAt(1, Brand::withOpacity(Brand::surface, 0));
            painter.fillRect(QRectF(std::min(from, to), 0, std::abs(to - from), height()),
                             gradient);
        };
        if (bar_->value() > bar_->minimum()) fade(0, edge);
        if (bar_->value() < bar_->maximum()) fade(width(), width() - edge);
    }

private:
    static constexpr qreal edge = 22;
    QScrollBar* bar_;
};

} // namespace

PillStrip::PillStrip(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("packagingStrip"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps its own size and may be wider than the viewport.
    setWidgetResizable(false);
    // Together with the zero width in sizeHint(), this keeps a long row of pills from widening the
    // column.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    setWidget(content);
    fade_ = new StripFade(horizontalScrollBar(), this);
    // The range can change without any scrolling, as when pills are added, and then
    // scrollContentsBy() need not run.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, fade_, qOverload<>(&QWidget::update));
}

QSize PillStrip::sizeHint() const {
    return QSize(0, widget()->sizeHint().height());
}

QSize PillStrip::minimumSizeHint() const {
    return sizeHint();
}

void PillStrip::bringIntoView(QWidget* pill) {
    // Pills just inserted have no proper position until the layout has run, and scrolling would
    // aim at the wrong place.
    if (QLayout* pills = widget()->layout()) pills->activate();
    ensureWidgetVisible(pill, 0, 0);
    fade_->update();
}

bool PillStrip::focusNextPrevChild(bool next) {
    // QScrollArea scrolls to the pill that had the focus last even when Tab has left the
    // strip; the strip then shows its end instead of the parcel's packaging.
    if (!QWidget::focusNextPrevChild(next)) return false;
    if (QWidget* focused = QApplication::focusWidget(); focused && widget()->isAncestorOf(focused))
        ensureWidgetVisible(focused, 0, 0);
    return true;
}

bool PillStrip::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        // The wheel turns the line sideways while there is more of it; at its ends the
        // column scrolls on as usual.
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = horizontalScrollBar();
        const int delta =
            wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        const bool room = delta > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
        if (bar->maximum() > 0 && room) {
            // A positive delta moves towards the minimum: with 120 the bar goes from 80 to 20.
            // setValue() stops at the ends.
            bar->setValue(bar->value() - delta / 2);
            return true;
        }
        event->ignore();
        return false;
    }
    return QScrollArea::viewportEvent(event);
}

void PillStrip::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The fade is a child of the scroll area, not of the content, so it stays put while the pills
    // move and has to be fitted to the viewport by hand.
    fade_->setGeometry(viewport()->geometry());
    fade_->raise();
}

void PillStrip::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    fade_->update();
}

EnvelopeRow::EnvelopeRow(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("envelopeRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    // It has no parent yet; setWidget() in the PillStrip constructor takes ownership.
    pillBox_ = new QWidget;
    pillBox_->setObjectName(QStringLiteral("packagings"));
    pillLayout_ = new QHBoxLayout(pillBox_);
    pillLayout_->setContentsMargins(0, 0, 0, 0);
    pillLayout_->setSpacing(5);
    // The strip does not resize its content, so the layout itself has to size the box to its
    // pills.
    pillLayout_->setSizeConstraint(QLayout::SetFixedSize);
    strip_ = new PillStrip(pillBox_, this);
    column->addWidget(strip_);
    info_ = PlainText::label(QString(), BrandFont::body(12), Brand::inkSoft, this);
    info_->setObjectName(QStringLiteral("envelopeInfo"));
    info_->setWordWrap(true);
    column->addWidget(info_);
    column->addWidget(new MissingItemData(store_, this));

    new StoreFollower(store_, this, parcelChanges, [this] { sync(); });
    connect(&store_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == SettingsKeys::lengthUnit.name) sync();
    });
    // Tab walks the strip pill by pill and scrolls it along; once the focus has left the
    // strip, the parcel's packaging shows again.
    focusFollower_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            const auto inStrip = [this](QWidget* w) { return w && pillBox_->isAncestorOf(w); };
            if (inStrip(old) && !inStrip(now)) showCurrent();
        });
    sync();
}

EnvelopeRow::~EnvelopeRow() {
    // The pills clear their focus as they go, after this part of the object is gone.
    disconnect(focusFollower_);
}

void EnvelopeRow::showCurrent() {
    const std::optional<Packaging> current = store_.packaging(order_);
    for (PackagingPill* pill : std::as_const(pills_)) {
        if (current && current->id == pill->packagingId()) strip_->bringIntoView(pill);
    }
}

QString EnvelopeRow::infoLine(const Store& store, const Order& order) {
    QStringList parts;
    // An unknown weight is put into words, while an unknown thickness or a packaging without
    // minPortoGrams adds nothing.
    parts << store.weightText(order).value_or(QStringLiteral("Gewicht unbekannt"));
    if (const auto thickness = store.thicknessCm(order)) {
        const QString unit = Length::unit(store.settings().get(SettingsKeys::lengthUnit));
        parts << QStringLiteral("ca. ") + PostageText::length(*thickness, unit) +
                     QStringLiteral(" dick");
    }
    if (const auto packaging = store.packaging(order); packaging && packaging->minPortoGrams) {
        parts << packaging->name + QStringLiteral(" braucht Großbrief");
    }
    return parts.join(QStringLiteral(" · "));
}

void EnvelopeRow::sync() {
    // With nothing selected, order_ keeps the last parcel, and the row goes on showing it.
    if (std::optional<Order> current = store_.current()) order_ = std::move(*current);
    const std::optional<Packaging> current = store_.packaging(order_);
    const QList<Packaging>& packagings = store_.packagings();
    if (packagings != pilled_) {
        pilled_ = packagings;
        for (PackagingPill* pill : std::as_const(pills_)) {
            pillLayout_->removeWidget(pill);
            pill->hide();
            // A pill may still be handling a click when the list is rebuilt, so it is deleted only
            // once control is back in the event loop; until then it is hidden and out of the
            // layout.
            pill->deleteLater();
        }
        pills_.clear();
        for (int i = 0; i < packagings.size(); ++i) {
            auto* pill = new PackagingPill(packagings[i], pillBox_);
            // The id is copied into the handler, so the click does not depend on an index or on
            // the list staying the same.
            connect(pill, &QAbstractButton::clicked, this,
                    [this, id = packagings[i].id] { pick(id); });
            pillLayout_->insertWidget(i, pill);
            pills_.append(pill);
        }
    }
    PackagingPill* shown = nullptr;
    bool stripFocused = false;
    for (PackagingPill* pill : std::as_const(pills_)) {
        const bool isCurrent = current && current->id == pill->packagingId();
        pill->setCurrent(isCurrent);
        if (isCurrent) shown = pill;
        // One focused pill anywhere in the row is enough to hold back the scrolling, so the loop
        // visits them all first.
        stripFocused = stripFocused || pill->hasFocus();
    }
    strip_->setVisible(!packagings.isEmpty());
    // The parcel's packaging is in view, unless the seller is walking the strip by Tab.
    if (shown && !stripFocused) strip_->bringIntoView(shown);
    PlainText::setText(info_, infoLine(store_, order_));
}

void EnvelopeRow::pick(const QString& packagingId) {
    // The packaging is stored with ruleKey, the chosen product under the parcel's id, so only this
    // parcel's choice is removed below.
    store_.setPackaging(packagingId, order_.ruleKey);
    // A hand-picked product was chosen for the old packaging; the preset is worked out again.
    QHash<qint64, QString> chosen = store_.chosen();
    // The copy is written back only after a real removal, so a parcel without a chosen product
    // causes no needless write.
    if (chosen.remove(order_.id) > 0) {
        store_.setChosen(chosen);
    }
}
