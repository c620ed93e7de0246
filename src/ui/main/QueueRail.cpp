/*
 * Shows the store's four parcel lists as headed groups of cards in one scrolling column. sync()
 * makes, updates and drops cards by parcel id, place() then sets every position by hand, and
 * syncSelection() moves the focus stop and scrolls to the selected card. Lists, headers and groups
 * share one index from 0 to 3, so their order must agree everywhere. A click goes only to the
 * store; the rail reacts when the store reports the new selection.
 */
#include "ui/main/QueueRail.h"

#include "store/ImageLoader.h"
#include "store/Store.h"
#include "ui/common/StoreFollower.h"
#include "ui/main/QueueCard.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <cmath>

namespace {

QFont headerFont() {
    QFont font = BrandFont::body(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

} // namespace

QueueGroupHeader::QueueGroupHeader(const QString& title, QColor color, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , color_(color) {
}

int QueueGroupHeader::fullHeight() {
    // 14 above the text and 4 below it, which paintEvent() takes off again as 18. A font height of
    // 11.6 gives 14 + 12 + 4 = 30.
    return 14 + static_cast<int>(std::ceil(QFontMetricsF(headerFont()).height())) + 4;
}

void QueueGroupHeader::setCount(int count) {
    if (count != count_) {
        count_ = count;
        update();
    }
}

void QueueGroupHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    painter.setFont(headerFont());
    const QString upper = title_.toUpper();
    const QRectF line(8, 14, width() - 16, height() - 18);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, upper);
    // Measured with the letter-spaced header font, since the title was drawn in it; the count
    // follows 6 pixels later without the spacing.
    const qreal advance = QFontMetricsF(headerFont()).horizontalAdvance(upper);
    painter.setFont(BrandFont::body(10, QFont::Bold));
    painter.drawText(line.adjusted(advance + 6, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::number(count_));
}

namespace {

struct GroupSpec {
    const char* title;
    const char* name;
    QColor color;
};

// The order is the groups' order on screen and must match the lists in sync().
const std::array<GroupSpec, 4>& groupSpecs() {
    static const std::array<GroupSpec, 4> specs{{
        {"Braucht deine Hilfe", "needsHelpGroup", Brand::alert},
        {"Bereit", "readyGroup", Brand::inkSoft},
        {"Zurückgestellt", "deferredGroup", Brand::inkSoft},
        {"Erledigt", "doneGroup", Brand::inkSoft},
    }};
    return specs;
}

// Ivory at 0.55 over the page, as one opaque colour.
QColor railBackground() {
    // Worked out for each colour channel: 200 over 100 gives 110 + 45 = 155.
    const auto mix = [](int over, int under) { return qRound(0.55 * over + 0.45 * under); };
    return QColor(mix(Brand::ivory.red(), Brand::page.red()),
                  mix(Brand::ivory.green(), Brand::page.green()),
                  mix(Brand::ivory.blue(), Brand::page.blue()));
}

} // namespace

QueueRail::QueueRail(Store& store, QWidget* parent)
    : QScrollArea(parent)
    , store_(store)
    , content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // place() sizes the content itself, so the scroll area must not stretch it to the viewport.
    setWidgetResizable(false);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, railBackground());
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    content_->setAutoFillBackground(false);
    setWidget(content_);
    for (size_t i = 0; i < headers_.size(); ++i) {
        headers_[i] = new QueueGroupHeader(QString::fromUtf8(groupSpecs()[i].title),
                                           groupSpecs()[i].color, content_);
        headers_[i]->setObjectName(QString::fromLatin1(groupSpecs()[i].name));
        headers_[i]->hide();
    }
    // A picture that arrives repaints the cards that show it.
    connect(&ImageLoader::shared(), &ImageLoader::finished, content_,
            qOverload<>(&QWidget::update));
    // The cards draw the queue, the selection and the articles' names and pictures; a new
    // selection alone changes two cards and leaves the lists as they are.
    new StoreFollower(store_, this, Store::Change::orders | Store::Change::itemData,
                      [this] { sync(); });
    new StoreFollower(store_, this, Store::Change::selection, [this] { syncSelection(); });
    sync();
}

// A new selection (by the arrow keys or a move after printing) is brought into view; the
// seller's own scrolling stays as long as the selection does.
void QueueRail::syncSelection() {
    const std::optional<qint64> selection = store_.selection();
    QueueCard* card = selection ? cards_.value(*selection) : nullptr;
    // Same selection at the same height: nothing to do, and the scroll position stays. If the
    // lists changed and the card moved, its y differs and it is brought into view again.
    if (selection == scrolledTo_ && (!card || card->y() == scrolledToY_)) return;
    // Looked up by id and not kept as a pointer, because sync() may have dropped that card in the
    // meantime; the result is then null.
    QueueCard* before = scrolledTo_ ? cards_.value(*scrolledTo_) : nullptr;
    if (before && before != card) {
        before->update();
        // The focus moves along only if the old card had it, so a new selection doesn't pull it
        // away from another widget.
        const bool hadFocus = before->hasFocus();
        before->setFocusPolicy(Qt::NoFocus);
        if (hadFocus && card) card->setFocus(Qt::OtherFocusReason);
    }
    scrolledTo_ = selection;
    // -1 stands for no card. If the selected parcel's card turns up later, its y differs from that
    // and the card is scrolled to then.
    scrolledToY_ = card ? card->y() : -1;
    if (card) {
        card->setFocusPolicy(Qt::TabFocus);
        card->update();
        showWhole(card);
    }
}

void QueueRail::showWhole(QueueCard* card) {
    // The first card of a group shows under its group's header, never with the header cut.
    QRect wanted = card->geometry();
    for (size_t g = 0; g < groups_.size(); ++g) {
        if (!groups_[g].isEmpty() && cards_.value(groups_[g].first()) == card) {
            wanted.setTop(headers_[g]->geometry().top());
        }
    }
    wanted.adjust(0, -padding, 0, padding);
    const int top = verticalScrollBar()->value();
    const int room = viewport()->height();
    // Scrolls as little as needed. With the view at 100 and 300 high, a card reaching down to 450
    // moves it to 150; one already whole in view leaves it at 100. The top is checked last, so it
    // wins when both edges don't fit.
    int value = top;
    if (wanted.bottom() + 1 > top + room) value = wanted.bottom() + 1 - room;
    if (wanted.top() < value) value = wanted.top();
    verticalScrollBar()->setValue(value);
}

void QueueRail::sync() {
    const std::array<QList<Order>, 4> lists{store_.needsHelp(), store_.ready(),
                                            store_.deferredOrders(), store_.done()};
    QSet<qint64> seen;
    for (size_t g = 0; g < lists.size(); ++g) {
        groups_[g].clear();
        headers_[g]->setCount(static_cast<int>(lists[g].size()));
        // There is one card per id, so a parcel belongs in one list only: in two, its card would
        // end up at the later place.
        for (const Order& parcel : lists[g]) {
            QueueCard* card = cards_.value(parcel.id);
            if (!card) {
                card = new QueueCard(store_, parcel, content_);
                card->setObjectName(QStringLiteral("queueCard"));
                // The handler keeps the id and not the parcel, which setOrder() replaces on later
                // syncs.
                const qint64 id = parcel.id;
                connect(card, &QAbstractButton::clicked, this, [this, id] { select(id); });
                cards_.insert(id, card);
            } else {
                card->setOrder(parcel);
            }
            seen.insert(parcel.id);
            groups_[g].append(parcel.id);
        }
    }
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        // deleteLater() waits for the event loop, so the card is hidden now or it would still be
        // seen until then.
        it.value()->hide();
        it.value()->deleteLater();
        it = cards_.erase(it);
    }
    // The positions must be set first: syncSelection() compares and scrolls by the card's y.
    place();
    syncSelection();
    // One repaint of the rail: asking each of a thousand cards alone makes Qt weigh every
    // card against all its siblings.
    content_->update();
}

void QueueRail::place() {
    const int w = viewport()->width();
    const int inner = std::max(0, w - 2 * padding);
    int y = padding;
    bool any = false;
    const int headerHeight = QueueGroupHeader::fullHeight();
    for (size_t g = 0; g < groups_.size(); ++g) {
        QueueGroupHeader* header = headers_[g];
        if (groups_[g].isEmpty()) {
            header->hide();
            continue;
        }
        // Groups are set apart from the second visible one on; an empty group takes no room at
        // all.
        if (any) {
            y += spacing;
        }
        header->setGeometry(padding, y, inner, headerHeight);
        header->show();
        y += headerHeight;
        any = true;
        for (const qint64 id : std::as_const(groups_[g])) {
            QueueCard* card = cards_.value(id);
            // Added before each card, so it also parts the first one from its header. Cards of a
            // group thus start 54 pixels plus the spacing apart.
            y += spacing;
            card->setGeometry(padding, y, inner, QueueCard::cardHeight);
            card->show();
            y += QueueCard::cardHeight;
        }
    }
    // The resize also gives the scroll bar its new range, which showWhole() relies on. Without any
    // parcel the content has no height.
    content_->resize(w, any ? y + padding : 0);
}

void QueueRail::select(qint64 id) {
    // While something is being edited, a click leaves both selection and status as they are.
    // Otherwise the status is emptied, even if the card was already selected.
    if (store_.isEditing()) {
        return;
    }
    store_.setSelection(id);
    store_.setStatus(QString(), false);
}

void QueueRail::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The cards' width follows the viewport's, and nothing else adjusts it on a resize.
    place();
    // A smaller window keeps the selected card whole in view (not under the action bar).
    if (const std::optional<qint64> selection = store_.selection()) {
        // Goes past the check in syncSelection(), so a resize returns to the selected card even
        // after the seller has scrolled away.
        if (QueueCard* card = cards_.value(*selection)) showWhole(card);
    }
}
