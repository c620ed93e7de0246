/*
 * Paints one parcel's card from the store and the Order it holds. look() gathers what to show,
 * regions() turns that and the card's size into rectangles, and paintEvent() draws the two
 * together. Tooltips go through the same two steps, so the spots that answer the pointer are the
 * ones that were drawn. No Look is kept between paints: a change in the store shows with the next
 * repaint, which the card asks for itself only when the pointer enters or leaves.
 */
#include "ui/main/QueueCard.h"

#include "model/Text.h"
#include "store/Store.h"
#include "ui/common/PlainText.h"
#include "ui/common/Thumb.h"
#include "ui/main/Capsule.h"
#include "ui/main/RegionNames.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/Hover.h"
#include "ui/theme/KeyFocus.h"

#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// Logical pixels across the card. Painting and tooltip areas both come from regions(), so a change
// here moves the two together.
constexpr qreal padLeading = 10;
constexpr qreal padTrailing = 8;
constexpr qreal gap = 10;
constexpr qreal symbolEdge = 10;
constexpr qreal checkEdge = 14;

QFont titleFont() {
    return BrandFont::body(14, QFont::Medium);
}

QFont secondFont() {
    return BrandFont::body(12);
}

QFont abroadFont() {
    return BrandFont::body(11, QFont::DemiBold);
}

QFont flagFont() {
    QFont font;
    font.setPixelSize(13);
    return font;
}

// Measuring a colour emoji decodes its bitmap each time, and a card measures on every paint.
QSizeF flagSize(const QString& text) {
    // Lives as long as the program and has no lock, so it belongs to the GUI thread, where the
    // cards paint. It gains one entry for each new pair of font and flag.
    static QHash<QString, QSizeF> sizes;
    const QFont font = flagFont();
    // The font is part of the key because flagFont() starts from the application's default font:
    // once that changes, the old sizes no longer match and the flag is measured again.
    const QString key = font.key() + u'\n' + text;
    const auto known = sizes.constFind(key);
    if (known != sizes.constEnd()) {
        return *known;
    }
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
    sizes.insert(key, size);
    return size;
}

} // namespace

QString QueueCard::subtitle(const Order& order, const QDateTime& now) {
    // Summed over all articles of the parcel: quantities of 2 and 3 give "5×".
    double quantity = 0;
    for (const OrderItem& item : order.items) {
        quantity += item.qty;
    }
    const QString quantityText = Format::g(quantity) + QChar(0x00D7);
    // The order itself counts besides its merged ids, hence the plus one: two ids read "3
    // Bestellungen zusammen". A combined parcel returns here and shows no age.
    if (!order.mergedIds.isEmpty()) {
        return QString::number(order.mergedIds.size() + 1) +
               QStringLiteral(" Bestellungen zusammen · ") + quantityText;
    }
    const QString age = order.ageText(now);
    return age.isEmpty() ? quantityText : quantityText + QStringLiteral(" · ") + age;
}

QueueCard::Look QueueCard::look(const Store& store, const Order& order, const QDateTime& now) {
    Look look;
    look.selected = store.selection() && *store.selection() == order.id;
    look.printed = store.printed().contains(order.id);
    // An override silences the block reasons, but label trouble is added afterwards and still
    // shows. It goes to the front because the card has room for the first reason alone; once the
    // label is printed it is left out.
    QStringList reasons =
        store.overrides().contains(order.id) ? QStringList() : store.blockReasons(order);
    if (const auto trouble = store.labelTrouble(order.id); trouble && !look.printed)
        reasons.prepend(*trouble);
    if (!order.items.isEmpty()) {
        look.picture = store.image(order.items.first());
    }
    look.title = order.items.isEmpty() ? order.number : order.items.first().head();
    look.titleColor = look.printed ? Brand::inkSoft : Brand::ink;
    if (!reasons.isEmpty()) {
        look.second = reasons.first();
        look.secondColor = Brand::alert;
    } else {
        look.second = subtitle(order, now);
        const auto days = order.ageDays(now);
        // An age of 7 days keeps the soft colour, 8 days takes the alert colour. A printed parcel,
        // or one without a known age, stays soft.
        look.secondColor = days && *days >= 8 && !look.printed ? Brand::alert : Brand::inkSoft;
    }
    // A parcel that is neither foreign nor marked "DE" keeps Badge::none, and regions() then
    // leaves the badge's room to the text.
    if (order.isForeign()) {
        look.badge = Badge::abroad;
        look.badgeText = order.flag() + u' ' + order.country;
        look.badgeTip = QStringLiteral("Geht ins Ausland: ") + RegionNames::german(order.country);
    } else if (order.country == QStringLiteral("DE")) {
        look.badge = Badge::flag;
        look.badgeText = order.flag();
        look.badgeTip = RegionNames::german(order.country);
    }
    look.sameAddress = !order.mergedIds.isEmpty() || !store.siblings(order).isEmpty();
    return look;
}

QueueCard::QueueCard(Store& store, Order order, QWidget* parent)
    : QAbstractButton(parent)
    , store_(store)
    , order_(std::move(order))
    , hover_(Hover::attach(this)) {
    KeyFocus::attach(this);
    // The rail is one stop of the Tab order: only the selected card takes the focus (the arrow
    // keys step through the rest).
    setFocusPolicy(Qt::NoFocus);
    connect(hover_, &Hover::hotChanged, this, qOverload<>(&QWidget::update));
    setAttribute(Qt::WA_Hover);
}

// The new order must have the same id as the old one: the rail finds its cards by that id, and the
// click handler it connected holds it.
void QueueCard::setOrder(Order order) {
    order_ = std::move(order);
}

QColor QueueCard::background() const {
    // Read from the store on each paint, so when the selection moves, both the card that loses it
    // and the one that gains it need a repaint.
    const bool selected = store_.selection() && *store_.selection() == order_.id;
    if (selected) {
        return Brand::surface;
    }
    return hover_->hovering() ? Brand::withOpacity(Brand::surface, 0.55) : QColor(Qt::transparent);
}

QueueCard::Regions QueueCard::regions(const Look& look) const {
    Regions r;
    const qreal h = QWidget::height();
    r.thumb = QRectF(padLeading, (h - thumbEdge) / 2, thumbEdge, thumbEdge);
    // Laid out from the right edge inwards; a part that is absent takes no room. At a width of 242
    // the text starts at 10 + 40 + 10 = 60. With neither symbol nor badge it ends at 234 and is
    // 174 wide; with the symbol it ends at 214 and is 154 wide.
    qreal right = width() - padTrailing;
    if (look.sameAddress) {
        r.symbol = QRectF(right - symbolEdge, (h - symbolEdge) / 2, symbolEdge, symbolEdge);
        right = r.symbol.left() - gap;
    }
    if (look.badge == Badge::abroad) {
        // Measured with the same font that paintEvent() draws the capsule in. The two have to
        // change together, or the text no longer matches its capsule.
        const QSizeF size = Capsule::measure(look.badgeText, abroadFont(), 6, 2);
        r.badge = QRectF(QPointF(right - size.width(), (h - size.height()) / 2), size);
        right = r.badge.left() - gap;
    } else if (look.badge == Badge::flag) {
        const QSizeF size = flagSize(look.badgeText);
        r.badge = QRectF(QPointF(right - size.width(), (h - size.height()) / 2), size);
        right = r.badge.left() - gap;
    }
    const qreal left = r.thumb.right() + gap;
    r.text = QRectF(left, 0, std::max<qreal>(0, right - left), h);
    return r;
}

void QueueCard::paintEvent(QPaintEvent*) {
    const Look shown = look();
    const Regions r = regions(shown);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (shown.printed) {
        // Fades everything drawn from here on, background included, until the focus mark sets the
        // opacity back.
        painter.setOpacity(0.6);
    }
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(background());
    painter.drawRoundedRect(box, 9, 9);
    if (shown.selected) {
        painter.setBrush(Brand::honey);
        painter.drawRoundedRect(QRectF(0, (box.height() - 24) / 2, 3, 24), 2, 2);
    }

    Thumb::draw(painter, r.thumb, shown.picture);
    if (shown.printed) {
        // The check mark hangs 4 pixels over the picture's lower right corner. With the picture at
        // 10 to 50 across and 7 to 47 down, it covers 40 to 54 and 37 to 51, still inside the
        // card's 54 pixels. The disc under it is inset by 1 so that it stays within the mark's
        // square.
        const QRectF check(r.thumb.right() - checkEdge + 4, r.thumb.bottom() - checkEdge + 4,
                           checkEdge, checkEdge);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Brand::surface);
        painter.drawEllipse(check.adjusted(1, 1, -1, -1));
        const QPixmap mark = BrandIcon::pixmap(QStringLiteral("checkmark.circle.fill"), Brand::ok,
                                               static_cast<int>(checkEdge), devicePixelRatioF());
        // The source rectangle counts the pixmap's own pixels, the target logical ones, so the
        // whole mark lands in its square at any screen scale.
        painter.drawPixmap(check, mark, QRectF(mark.rect()));
    }

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF secondMetrics(secondFont());
    // Title and second line are centred as one block with 1 pixel between them.
    const qreal block = titleMetrics.height() + 1 + secondMetrics.height();
    const qreal top = (box.height() - block) / 2;
    painter.setFont(titleFont());
    painter.setPen(shown.titleColor);
    painter.drawText(QRectF(r.text.left(), top, r.text.width(), titleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     titleMetrics.elidedText(shown.title, Qt::ElideRight, r.text.width()));
    painter.setFont(secondFont());
    painter.setPen(shown.secondColor);
    painter.drawText(QRectF(r.text.left(), top + titleMetrics.height() + 1, r.text.width(),
                            secondMetrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     secondMetrics.elidedText(shown.second, Qt::ElideRight, r.text.width()));

    if (shown.badge == Badge::abroad) {
        Capsule::draw(painter, r.badge, shown.badgeText, abroadFont(), Brand::honeyTint,
                      Brand::honeyInk);
    } else if (shown.badge == Badge::flag) {
        painter.setFont(flagFont());
        painter.setPen(Brand::ink);
        painter.drawText(r.badge, Qt::AlignCenter | Qt::TextSingleLine, shown.badgeText);
    }
    if (shown.sameAddress) {
        const QPixmap people = BrandIcon::pixmap(QStringLiteral("person.2.fill"), Brand::honeyInk,
                                                 static_cast<int>(symbolEdge), devicePixelRatioF());
        painter.drawPixmap(r.symbol, people, QRectF(people.rect()));
    }
    if (hasFocus()) {
        // The mark shows at full strength on a printed, faded card too.
        painter.setOpacity(1);
        KeyFocus::paintMark(painter, box, 9);
    }
}

bool QueueCard::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Look shown = look();
        const Regions r = regions(shown);
        QString tip;
        // The small symbol answers 3 pixels beyond its edges, 16 by 16 instead of 10 by 10. The
        // gap of 10 beside it keeps that area clear of the badge.
        if (shown.badge != Badge::none && r.badge.contains(help->pos())) {
            tip = shown.badgeTip;
        } else if (shown.sameAddress && r.symbol.adjusted(-3, -3, 3, 3).contains(help->pos())) {
            tip = QString::fromUtf8(sameAddressTip);
        }
        if (tip.isEmpty()) {
            QToolTip::hideText();
            // Ignored, the event can still go to the parent widget; hiding first removes a tip
            // left from another spot of the card.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), PlainText::toolTip(tip), this);
        }
        return true;
    }
    return QAbstractButton::event(event);
}
