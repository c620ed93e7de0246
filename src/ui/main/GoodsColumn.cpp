/*
 * Fills the packing table's middle column from one order and keeps it current without rebuilding
 * it. showParcel() stores a copy of the order and calls display(), which sets the meta row and
 * goes on to syncEntries(). A store change arrives through sync() and takes the same path,
 * provided the selected order is still the one shown. syncEntries() matches the widgets on screen
 * to the new order by key, so they outlive a refresh. The thumbnail size depends on the article
 * count and the viewport height, so the event filter sets it again when the viewport is resized.
 */
#include "ui/main/GoodsColumn.h"

#include "model/Text.h"
#include "store/Store.h"
#include "ui/common/Lines.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/main/ItemRow.h"
#include "ui/main/Quote.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/KeyFocus.h"
#include "ui/theme/Pill.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// Matches by substring without regard to case, and the first match in this order wins. An empty
// platform or one that matches none gets the soft ink.
QColor ShopBadge::tone(const QString& platform) {
    const QString lower = platform.toLower();
    if (lower.contains(QStringLiteral("etsy"))) return Brand::alert;
    if (lower.contains(QStringLiteral("amazon"))) return Brand::honeyInk;
    if (lower.contains(QStringLiteral("shopify"))) return Brand::ok;
    if (lower.contains(QStringLiteral("ebay"))) return Brand::ink;
    return Brand::inkSoft;
}

QString ShopBadge::text(const Order& order) {
    // A combined parcel names its shops joined by " + "; a member without a shop adds
    // nothing (records written before that rule may still hold an empty part).
    const QString joint = QStringLiteral(" + ");
    // Splitting an empty name gives one empty part, which the filter drops, so that case ends in
    // the fallback text too. "A +  + B" splits into "A", "" and "B" and comes out as "A + B".
    // Trimming serves the test alone; the names kept stay as written.
    QStringList shops = order.shop.split(joint);
    shops.removeIf([](const QString& shop) { return shop.trimmed().isEmpty(); });
    return shops.isEmpty() ? QStringLiteral("Shop unbekannt") : shops.join(joint);
}

ShopBadge::ShopBadge(const Order& order, QWidget* parent) : QWidget(parent) {
    const QColor color = tone(order.platform);
    pill_ = new Pill(text(order), Brand::withOpacity(color, 0.13), color, 12, QFont::Medium, this);
    // A long shop name gives way (ending in "…") before the amounts do.
    pill_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The floor for that squeeze, so a narrow row still shows a piece of the badge.
    pill_->setMinimumWidth(48);
    // A shop name longer than this ends in "…" even when there is room, so the date and the
    // amounts beside it keep theirs.
    pill_->setMaximumWidth(200);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(pill_);
}

void ShopBadge::setOrder(const Order& order) {
    const QColor color = tone(order.platform);
    pill_->setText(text(order));
    pill_->setColors(Brand::withOpacity(color, 0.13), color);
}

// The decimal point is swapped for a comma after formatting, so 12.5 with CHF becomes "12,50 CHF".
// An empty currency counts as euro.
QString GoodsColumn::amountText(double value, const QString& currency) {
    QString number = Format::fixed2(value).replace(u'.', u',');
    if (currency.isEmpty() || currency == QStringLiteral("EUR")) {
        return number + QStringLiteral(" €");
    }
    return number + u' ' + currency;
}

QString GoodsColumn::amountLine(const Order& order) {
    const QString before = amountsBeforeNumber(order);
    // The separator is added only when both sides have text, so a missing part leaves no stray
    // dot.
    if (order.number.isEmpty()) return before;
    return before.isEmpty() ? order.number : before + QStringLiteral(" · ") + order.number;
}

QString GoodsColumn::amountsBeforeNumber(const Order& order) {
    QStringList parts;
    if (order.total) {
        parts << amountText(*order.total, order.currency);
    }
    // A missing charge adds nothing, while one that is present but zero reads "Versand gratis". A
    // total of 49.9 in euro with shipping 0 gives "49,90 € · Versand gratis".
    if (order.shippingPaid) {
        parts << (*order.shippingPaid > 0
                      ? QStringLiteral("Versand ") + amountText(*order.shippingPaid, order.currency)
                      : QStringLiteral("Versand gratis"));
    }
    return parts.join(QStringLiteral(" · "));
}

// One article gets the area's height less 265 px, held between 132 and 330: a height of 300 gives
// 132, 500 gives 235 and 700 gives 330. For two articles 320 px are taken off and the limit is
// 180, reached at a height of 500. Any other count, zero included, gets 132.
int GoodsColumn::thumbEdge(int count, int height) {
    if (count == 1) {
        return std::min(330, std::max(132, height - 265));
    }
    if (count == 2) {
        return std::min(180, std::max(132, height - 320));
    }
    return 132;
}

GoodsColumn::GoodsColumn(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setObjectName(QStringLiteral("goods"));
    column_ = new QVBoxLayout(this);
    QVBoxLayout* column = column_;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* meta = new QHBoxLayout;
    meta->setContentsMargins(24, 12, 24, 12);
    meta->setSpacing(9);
    shop_ = new ShopBadge(order_, this);
    shop_->setObjectName(QStringLiteral("shop"));
    meta->addWidget(shop_, 0, Qt::AlignVCenter);
    date_ = new ElidedLabel(QString(), BrandFont::body(13), Brand::inkSoft, this);
    date_->setObjectName(QStringLiteral("date"));
    // A date without its time is no date to pack by: the shop and the amounts give way first.
    date_->setKeptWhole(true);
    meta->addWidget(date_, 0, Qt::AlignVCenter);
    age_ = PlainText::label(QString(), BrandFont::body(13), Brand::inkSoft, this);
    age_->setObjectName(QStringLiteral("age"));
    meta->addWidget(age_, 0, Qt::AlignVCenter);
    meta->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // The amounts give way (ending in "…") before the order number, which is cut only when
    // it joins the numbers of a combined parcel.
    auto* amountLine = new QHBoxLayout;
    // The gap is as wide as a space in the same font, so the two labels read as one line of text,
    // "49,90 € · 1234".
    amountLine->setSpacing(QFontMetrics(BrandFont::body(12)).horizontalAdvance(u' '));
    amounts_ = new ElidedLabel(QString(), BrandFont::body(12), Brand::inkSoft, this);
    amounts_->setObjectName(QStringLiteral("amounts"));
    amounts_->setFieldSeparator(QStringLiteral(" · "));
    PlainText::makeSelectable(amounts_);
    amountLine->addWidget(amounts_, 0, Qt::AlignVCenter);
    number_ = new ElidedLabel(QString(), BrandFont::body(12), Brand::inkSoft, this);
    number_->setObjectName(QStringLiteral("orderNumber"));
    PlainText::makeSelectable(number_);
    amountLine->addWidget(number_, 0, Qt::AlignVCenter);
    meta->addLayout(amountLine);
    column->addLayout(meta);
    column->addWidget(new HLine(this));

    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("articles"));
    area_->setFrameShape(QFrame::NoFrame);
    // A stop of the Tab order, so the articles scroll by keyboard (the arrow keys up and
    // down, PageUp, PageDown); a click leaves the focus where it is.
    area_->setFocusPolicy(Qt::TabFocus);
    area_->installEventFilter(this);
    // Without scroll bars the viewport's height does not depend on the content, so setting a new
    // thumbnail edge cannot resize the viewport and start another round. The hidden bar still
    // holds the scroll position.
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setWidgetResizable(true);
    area_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(24, 24, 24, 24);
    listLayout_->setSpacing(18);
    // The stretch stays the last item: syncEntries() inserts widgets in front of it, and it takes
    // up the height that a short list leaves free.
    listLayout_->addStretch(1);
    area_->setWidget(list_);
    // Set again after setWidget, which fills the list's background: filled, the list would
    // cover the focus mark that the viewport draws around it.
    list_->setAutoFillBackground(false);
    area_->viewport()->installEventFilter(this);
    column->addWidget(area_, 1);

    // Shows the empty order once, so the labels have a defined state before the first
    // showParcel().
    display(order_);
    new StoreFollower(store_, this,
                      Store::Change::orders | Store::Change::selection | Store::Change::itemData,
                      [this] { sync(); });
}

// The banner passed in must be a new widget or null: the one already shown is scheduled for
// deletion first. deleteLater() waits for the event loop, so a banner whose own signal led to this
// call is not destroyed while its code still runs.
void GoodsColumn::showParcel(const Order& parcel, QWidget* banner) {
    if (banner_) {
        column_->removeWidget(banner_);
        banner_->hide();
        banner_->deleteLater();
    }
    banner_ = banner;
    if (banner_) {
        banner_->setParent(this);
        column_->insertWidget(0, banner_);
    }
    // Stored as well as displayed, because sync() compares its id and applyEdge() counts its
    // articles later on.
    order_ = parcel;
    display(order_);
    // Done here and not in display(), so a refresh of the same parcel keeps the place the seller
    // has scrolled to.
    area_->verticalScrollBar()->setValue(0);
}

// With no selection or another order selected, the old content stays until showParcel() is called.
// Taking the new order here would put it under the previous parcel's banner.
void GoodsColumn::sync() {
    // Follows its parcel; the packing table hands in the next one.
    const std::optional<Order> current = store_.current();
    if (!current || current->id != order_.id) {
        return;
    }
    order_ = *current;
    display(order_);
}

void GoodsColumn::display(const Order& order) {
    shop_->setOrder(order);
    PlainText::setText(date_, order.dateText());
    PlainText::setText(age_, order.ageText());
    const auto days = order.ageDays();
    // An order counts as old from the eighth day: 7 days stay in normal weight and soft ink, 8
    // turn demi-bold in the alert colour. An order without a known age is shown as not old.
    const bool old = days && *days >= 8;
    age_->setFont(BrandFont::body(13, old ? QFont::DemiBold : QFont::Normal));
    PlainText::setColor(age_, old ? Brand::alert : Brand::inkSoft);
    const QString before = amountsBeforeNumber(order);
    // The dot belongs to the amounts label, so it goes away with the amounts and is left out when
    // no number follows.
    PlainText::setText(amounts_, before.isEmpty() || order.number.isEmpty()
                                     ? before
                                     : before + QStringLiteral(" ·"));
    amounts_->setVisible(!amounts_->text().isEmpty());
    PlainText::setText(number_, order.number);
    number_->setKeptWhole(order.mergedIds.isEmpty());
    syncEntries(order);
}

// Brings the list in line with the order in four steps: drop the entries no longer wanted, reuse
// or create one for each article and note, correct the separators, then place the widgets anew if
// their sequence differs. The keys list holds the articles first and the notes after them, so note
// i is found at items.size() + i.
void GoodsColumn::syncEntries(const Order& order) {
    QStringList keys;
    for (const OrderItem& item : order.items) {
        keys << QStringLiteral("item:") + QString::number(item.id);
    }
    for (const QString& note : order.notes) {
        keys << QStringLiteral("note:") + note;
    }

    QHash<QString, Entry> kept;
    for (const Entry& entry : std::as_const(entries_)) {
        // The first entry with a key is kept for reuse, and a second one with the same key is
        // removed. If a note appears twice, its first widget survives the refresh and the second
        // is built again below.
        if (keys.contains(entry.key) && !kept.contains(entry.key)) {
            kept.insert(entry.key, entry);
            continue;
        }
        for (QWidget* gone : {entry.line, entry.widget}) {
            if (gone) {
                listLayout_->removeWidget(gone);
                gone->hide();
                gone->deleteLater();
            }
        }
    }

    QList<Entry> next;
    const int edge = thumbEdge(static_cast<int>(order.items.size()), area_->viewport()->height());
    for (qsizetype i = 0; i < order.items.size(); ++i) {
        const OrderItem& item = order.items[i];
        // take() gives back a default Entry when the key is absent or already used, so a null row
        // means that a new widget is needed.
        Entry entry = kept.take(keys[i]);
        if (!entry.row) {
            entry.key = keys[i];
            entry.row = new ItemRow(item, store_.image(item), edge, list_);
            entry.widget = entry.row;
        } else {
            entry.row->setItem(item, store_.image(item));
            entry.row->setEdge(edge);
        }
        next.append(entry);
    }
    for (qsizetype i = 0; i < order.notes.size(); ++i) {
        const QString& key = keys[order.items.size() + i];
        Entry entry = kept.take(key);
        // A reused note needs no update, since its key contains the whole text: a changed text is
        // a new key and so a new widget.
        if (!entry.note) {
            entry.key = key;
            entry.note =
                PlainText::label(order.notes[i], BrandFont::body(14, QFont::Medium), Brand::alert);
            entry.note->setObjectName(QStringLiteral("note"));
            entry.note->setWordWrap(true);
            PlainText::makeSelectable(entry.note);
            entry.widget = new Quote(Brand::alert, entry.note, list_);
        }
        next.append(entry);
    }
    // Duplicated keys left over (the same note twice) go as well.
    for (const Entry& entry : std::as_const(kept)) {
        for (QWidget* gone : {entry.line, entry.widget}) {
            if (gone) {
                listLayout_->removeWidget(gone);
                gone->hide();
                gone->deleteLater();
            }
        }
    }

    // Separators: one before every article row but the first.
    bool firstRow = true;
    for (Entry& entry : next) {
        if (!entry.row) {
            continue;
        }
        // Happens when the article that used to be first is gone. With articles 1 and 2 the line
        // belongs to 2; once 1 is removed, 2 leads the list and must lose it. The pointer is
        // cleared so that the deleted line is not placed again below.
        if (firstRow && entry.line) {
            listLayout_->removeWidget(entry.line);
            entry.line->hide();
            entry.line->deleteLater();
            entry.line = nullptr;
        } else if (!firstRow && !entry.line) {
            entry.line = new HLine(list_);
        }
        firstRow = false;
    }

    // Re-place only when the sequence changed.
    QList<QWidget*> wanted;
    // The line goes right before its row, so two articles and a note give row, line, row, quote.
    for (const Entry& entry : std::as_const(next)) {
        if (entry.line) wanted << entry.line;
        wanted << entry.widget;
    }
    QList<QWidget*> placed;
    for (int i = 0; i < listLayout_->count(); ++i) {
        // The trailing stretch has no widget and is skipped. Removed entries have already left the
        // layout, so both lists hold live widgets and can be compared by pointer.
        if (QWidget* w = listLayout_->itemAt(i)->widget()) placed << w;
    }
    if (placed != wanted) {
        for (QWidget* w : std::as_const(placed)) {
            listLayout_->removeWidget(w);
        }
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            listLayout_->insertWidget(static_cast<int>(i), wanted[i]);
            wanted[i]->show();
        }
    }
    entries_ = std::move(next);
}

// Works on the rows already there, so a resize does not rebuild the list. It must use the same
// article count and viewport height as syncEntries(), or the thumbnails would jump at the next
// refresh.
void GoodsColumn::applyEdge() {
    const int edge = thumbEdge(static_cast<int>(order_.items.size()), area_->viewport()->height());
    for (const Entry& entry : std::as_const(entries_)) {
        if (entry.row) {
            entry.row->setEdge(edge);
        }
    }
}

bool GoodsColumn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport() && event->type() == QEvent::Resize) {
        applyEdge();
    }
    // The focus belongs to the scroll area but the mark is painted on its viewport, so the
    // viewport has to be repainted when the focus comes or goes.
    if (watched == area_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        area_->viewport()->update();
    }
    if (watched == area_->viewport() && event->type() == QEvent::Paint && area_->hasFocus()) {
        // The focus mark around the article area; the rows draw over their own part only.
        QPainter painter(area_->viewport());
        KeyFocus::paintMark(painter, QRectF(area_->viewport()->rect()).adjusted(4, 4, -4, -4), 10);
    }
    // The events above are only observed; the base class returns false, so the area and its
    // viewport still handle them.
    return QWidget::eventFilter(watched, event);
}
