/*
 * Builds a parcel's row and the header above the rows from the same PackColumns widths; the
 * columns line up only while both use the same cell order and gaps. Data comes in through
 * setEntry(), which refills the existing labels, adds or drops article and note widgets, and then
 * sets the fade, the hover state and the tick box. A click goes out as toggled() with the entry's
 * id and the wanted mark. The row does not change its own state on a click; the new look comes
 * with the next setEntry().
 */
#include "ui/pages/PackRow.h"

#include "ui/common/PackPills.h"
#include "ui/common/PlainText.h"
#include "ui/common/QtyBadge.h"
#include "ui/pages/JournalThumb.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/HandCursor.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QLabel* selectable(const QFont& font, QColor color, QWidget* parent, bool wrap = true) {
    QLabel* label = PlainText::label(QString(), font, color, parent);
    PlainText::makeSelectable(label);
    // Wrapped text makes a row's height depend on its width; only the code turns wrapping off, in
    // its fixed-width cell.
    label->setWordWrap(wrap);
    return label;
}

QFont skuFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(16);
    font.setWeight(QFont::Bold);
    return font;
}

// A note of the parcel: the speech-bubble symbol and the text in the alert colour.
QWidget* makeNote(QWidget* parent) {
    auto* note = new QWidget(parent);
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* symbol = new QLabel(note);
    symbol->setPixmap(BrandIcon::pixmap(QStringLiteral("text.bubble"), Brand::alert, 14,
                                        note->devicePixelRatioF()));
    // Four pixels taller than the symbol: the label centres it vertically, so it sits 2 px below
    // the top, closer to the middle of the first text line.
    symbol->setFixedSize(14, 18);
    row->addWidget(symbol, 0, Qt::AlignTop);
    QLabel* text = selectable(BrandFont::body(13, QFont::DemiBold), Brand::alert, note);
    text->setObjectName(QStringLiteral("note"));
    row->addWidget(text, 1);
    return note;
}

QLabel* noteText(QWidget* note) {
    // Relies on the order in makeNote(): item 0 is the symbol, item 1 the text. Another widget put
    // in front of the text there would break this cast.
    return static_cast<QLabel*>(note->layout()->itemAt(1)->widget());
}

} // namespace

PackHeader::PackHeader(QWidget* parent) : QWidget(parent) {
    using namespace PackColumns;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(paddingX, 7, paddingX, 7);
    row->setSpacing(spacing);
    const auto title = [this](const QString& text, int width) {
        QLabel* label =
            PlainText::label(text, BrandFont::body(10, QFont::Bold), Brand::inkSoft, this);
        // A width of 0 leaves the title free to stretch, as the article column does in the rows.
        if (width > 0) label->setFixedWidth(width);
        return label;
    };
    // Widgets, not spacings: a layout puts no gap beside a spacing, and the columns would slip
    // by one gap against the rows.
    const auto blank = [this](int width) {
        auto* gap = new QWidget(this);
        gap->setFixedSize(width, 1);
        return gap;
    };
    row->addWidget(blank(check));
    row->addWidget(title(QStringLiteral("CODE"), code));
    auto* articles = new QHBoxLayout;
    // A layout of its own with the articles' spacing, repeating the quantity, picture and text
    // cells of PackArticle so that each title stands over its cell.
    articles->setSpacing(articleSpacing);
    articles->addWidget(title(QStringLiteral("ANZAHL"), qty));
    articles->addWidget(blank(thumb));
    articles->addWidget(title(QStringLiteral("SKU · ARTIKEL"), 0), 1);
    row->addLayout(articles, 1);
    row->addWidget(title(QStringLiteral("VERSAND"), shipping));
}

void PackHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::withOpacity(Brand::ivory, 0.5));
}

PackCheck::PackCheck(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(PackColumns::check, 30);
    // Reached by Tab and ticked with Space, not taken by a click (the page's keyboard reach
    // draws its ring).
    setFocusPolicy(Qt::TabFocus);
    handCursor(this);
    setState(false, false, 1);
}

void PackCheck::setState(bool packed, bool hovering, qreal opacity) {
    // The empty tooltip marks the first call, from the constructor. That call has to go through
    // even when its values equal the fields' initial ones, or the box would start without a
    // tooltip.
    if (packed == packed_ && hovering == hovering_ && opacity == opacity_ && !toolTip().isEmpty())
        return;
    packed_ = packed;
    hovering_ = hovering;
    opacity_ = opacity;
    setToolTip(packed ? QStringLiteral("Wieder als offen markieren")
                      : QStringLiteral("Als gepackt abhaken"));
    update();
}

QColor PackCheck::tint() const {
    // Packed wins over hovering, so a ticked box keeps its colour under the pointer.
    if (packed_) return Brand::honeyInk;
    return hovering_ ? Brand::ink : Brand::inkSoft;
}

QString PackCheck::symbol() const {
    return packed_ ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

void PackCheck::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    constexpr int side = 22;
    const QPixmap icon = BrandIcon::pixmap(symbol(), tint(), side, devicePixelRatioF());
    painter.setOpacity(opacity_);
    // Centred in the widget: at a height of 30 the 22 px symbol starts 4 px from the top.
    painter.drawPixmap(QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side), icon,
                       QRectF(icon.rect()));
}

PackArticle::PackArticle(QWidget* parent) : QWidget(parent) {
    using namespace PackColumns;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(articleSpacing);
    auto* badgeCell = new QWidget(this);
    // The fixed cell, not the badge, sets the column width: whatever the quantity text, the
    // picture beside it starts at the same place.
    badgeCell->setFixedWidth(qty);
    auto* badgeRow = new QHBoxLayout(badgeCell);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badge_ = new QtyBadge(QStringLiteral("1"), 18, badgeCell);
    badge_->setObjectName(QStringLiteral("badge"));
    badgeRow->addWidget(badge_, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addWidget(badgeCell, 0, Qt::AlignTop);
    thumb_ = new JournalThumb(PackColumns::thumb, this);
    thumb_->setObjectName(QStringLiteral("thumb"));
    row->addWidget(thumb_, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    sku_ = selectable(skuFont(), Brand::ink, this);
    sku_->setObjectName(QStringLiteral("sku"));
    texts->addWidget(sku_);
    title_ = selectable(BrandFont::body(15, QFont::DemiBold), Brand::ink, this);
    title_->setObjectName(QStringLiteral("title"));
    texts->addWidget(title_);
    pills_ = new PackPills({}, 13, this);
    pills_->setObjectName(QStringLiteral("pills"));
    texts->addWidget(pills_);
    // Takes up the spare height when the picture is taller than the texts, so the lines stay
    // together at the top.
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

QStringList PackArticle::pillsOf(const JournalItem& item) {
    // Attributes that are present win even when the list is empty: such an item shows no pills,
    // and its detail is not used instead.
    if (item.attrs) return *item.attrs;
    if (!item.detail.isEmpty()) return {item.detail};
    return {};
}

void PackArticle::setItem(const JournalItem& item) {
    badge_->setText(item.qty);
    thumb_->setImage(item.image);
    // A missing SKU and an empty one are treated alike: both show the softer placeholder text.
    const bool known = item.sku && !item.sku->isEmpty();
    PlainText::setText(sku_, known ? *item.sku : QStringLiteral("SKU unbekannt"));
    PlainText::setColor(sku_, known ? Brand::ink : Brand::inkSoft);
    PlainText::setText(title_, item.title);
    const QStringList pills = pillsOf(item);
    pills_->setAttributes(pills);
    // A hidden widget takes no part in the layout, so an item without pills leaves neither an
    // empty line nor its 3 px gap.
    pills_->setVisible(!pills.isEmpty());
}

PackRow::PackRow(QWidget* parent) : ListRow(parent) {
    using namespace PackColumns;
    auto* row = new QHBoxLayout(this);
    // The 14 px above and below are the 28 that estimatedHeight() in PackListView.cpp adds; change
    // them together.
    row->setContentsMargins(paddingX, 14, paddingX, 14);
    row->setSpacing(spacing);

    check_ = new PackCheck(this);
    check_->setObjectName(QStringLiteral("check"));
    // Sends the opposite of the mark shown. Both id_ and packed_ are read at the click, so a
    // reused row speaks for the entry it shows now.
    connect(check_, &QAbstractButton::clicked, this, [this] { emit toggled(id_, !packed_); });
    row->addWidget(check_, 0, Qt::AlignTop);

    // A packed row fades all but its checkbox, which fades its own symbol: the focus ring
    // drawn over the checkbox stays at full strength.
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("body"));
    auto* cells = new QHBoxLayout(body_);
    cells->setContentsMargins(0, 0, 0, 0);
    // The same gap as between the checkbox and the body, so nesting these cells does not shift
    // them against the header, which has them all in one layout.
    cells->setSpacing(spacing);
    row->addWidget(body_, 1);

    code_ = selectable(BrandFont::display(23, QFont::Bold), Brand::honeyInk, body_, false);
    code_->setObjectName(QStringLiteral("code"));
    code_->setFixedWidth(PackColumns::code);
    cells->addWidget(code_, 0, Qt::AlignTop);

    articlesColumn_ = new QVBoxLayout;
    articlesColumn_->setSpacing(12);
    cells->addLayout(articlesColumn_, 1);

    auto* shippingCell = new QWidget(body_);
    shippingCell->setFixedWidth(shipping);
    auto* lines = new QVBoxLayout(shippingCell);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    recipient_ = selectable(BrandFont::body(14, QFont::DemiBold), Brand::ink, shippingCell);
    recipient_->setObjectName(QStringLiteral("recipient"));
    place_ = selectable(BrandFont::body(13), Brand::ink, shippingCell);
    place_->setObjectName(QStringLiteral("place"));
    product_ = selectable(BrandFont::body(13), Brand::inkSoft, shippingCell);
    product_->setObjectName(QStringLiteral("product"));
    envelope_ = selectable(BrandFont::body(13), Brand::inkSoft, shippingCell);
    envelope_->setObjectName(QStringLiteral("envelope"));
    for (QLabel* label : {recipient_, place_, product_, envelope_})
        lines->addWidget(label);
    lines->addStretch(1);
    cells->addWidget(shippingCell, 0, Qt::AlignTop);

    fade_ = new QGraphicsOpacityEffect(body_);
    fade_->setOpacity(0.5);
    // The effect stays attached for the row's whole life and is only switched on and off; while
    // off, the body is drawn at full strength.
    fade_->setEnabled(false);
    body_->setGraphicsEffect(fade_);
}

void PackRow::setEntry(const JournalEntry& entry) {
    // The id and the mark come first, since followPointer() further down can call hoverChanged(),
    // which reads packed_.
    id_ = entry.id;
    packed_ = entry.packedAt.has_value();

    PlainText::setText(code_, entry.code);
    QFont codeFont = code_->font();
    // The row is bound often while scrolling, so the font is set only when the strike-out really
    // changes.
    if (codeFont.strikeOut() != packed_) {
        codeFont.setStrikeOut(packed_);
        code_->setFont(codeFont);
    }
    PlainText::setColor(code_, packed_ ? Brand::inkSoft : Brand::honeyInk);

    // Article lines and notes are kept by position and only added or dropped at the end. A
    // part added to a row on screen is shown at once: the list measures the row right after
    // this, and a layout leaves out what is not shown yet (Qt would show it a turn later).
    while (articles_.size() < entry.items.size()) {
        auto* article = new PackArticle(body_);
        article->setObjectName(QStringLiteral("article"));
        // Articles and notes share one column, articles first. With one article and one note, a
        // second article goes in at index 1 and pushes the note to 2.
        articlesColumn_->insertWidget(int(articles_.size()), article);
        article->show();
        articles_.append(article);
    }
    // Deleting a widget also takes it out of its layout and its parent, so only the list here has
    // to let go of the pointer.
    while (articles_.size() > entry.items.size())
        delete articles_.takeLast();
    for (qsizetype i = 0; i < entry.items.size(); ++i)
        articles_[i]->setItem(entry.items[i]);
    while (notes_.size() < entry.notes.size()) {
        QWidget* note = makeNote(body_);
        articlesColumn_->addWidget(note);
        note->show();
        notes_.append(note);
    }
    while (notes_.size() > entry.notes.size())
        delete notes_.takeLast();
    for (qsizetype i = 0; i < entry.notes.size(); ++i)
        PlainText::setText(noteText(notes_[i]), entry.notes[i]);

    PlainText::setText(recipient_, entry.recipient.isEmpty() ? QStringLiteral("Kunde unbekannt")
                                                             : entry.recipient);
    PlainText::setText(place_, entry.place);
    // Hidden when empty, so the shipping lines close up without a blank line.
    place_->setVisible(!entry.place.isEmpty());
    PlainText::setText(product_, entry.product);
    PlainText::setText(envelope_, entry.envelope ? QStringLiteral("Verpackung: ") + *entry.envelope
                                                 : QString());
    envelope_->setVisible(entry.envelope.has_value());

    // Has to come before the tick box is updated, because opacity() depends on whether the effect
    // is enabled.
    fade_->setEnabled(packed_);
    followPointer();
    // Needed even after followPointer(), which reaches the box only when the hover state changed;
    // a row going from open to packed under a resting pointer would otherwise keep its old symbol.
    check_->setState(packed_, hovering(), opacity());
    update();
}

qreal PackRow::opacity() const {
    // The effect keeps its value of 0.5 while disabled, so its opacity counts only when it is
    // enabled.
    return fade_->isEnabled() ? fade_->opacity() : 1.0;
}

void PackRow::hoverChanged() {
    check_->setState(packed_, hovering(), opacity());
}

void PackRow::paintEvent(QPaintEvent*) {
    // Only open rows light up under the pointer. The choice depends on packed_ as well as
    // hovering, which is why setEntry() asks for a repaint itself.
    if (hovering() && !packed_) {
        QPainter painter(this);
        painter.fillRect(rect(), Brand::surface);
    }
}
