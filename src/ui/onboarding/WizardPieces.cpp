/*
 * Builds the wizard's small widgets out of Qt layouts and paints the ones that need a shape of
 * their own. A constructor lays out its labels once, and most texts go through wrapped(), so text
 * format, font and colour are applied in one place. The badge of an instruction and the marker of
 * a milestone both fill in a MarkerLook and hand it to paintMarker(). After construction just the
 * printer row's selection and the summary's value have setters; a milestone in another state is a
 * new widget. Child widgets get a Qt parent, directly or through a layout, and are deleted with
 * it.
 */
#include "ui/onboarding/WizardPieces.h"

#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/Hover.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Places `inner` at the leading edge of `outer`, at most `maxWidth` wide.
void leading(QWidget* outer, QWidget* inner, int maxWidth) {
    // The text has stretch 1 and the trailing space stretch 0, so the text grows first and the
    // space takes what lies beyond the maximum. With `maxWidth` 560 in an `outer` 800 wide, the
    // text gets 560 and the space 240.
    inner->setMaximumWidth(maxWidth);
    auto* row = new QHBoxLayout(outer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(inner, 1);
    row->addStretch(0);
}

// The layout comes back without an owner. The caller must pass it to setLayout() or addLayout(),
// which takes it over.
QVBoxLayout* column(int spacing) {
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// Fill, ring and mark are drawn in this order, so the ring covers the edge of the fill and the
// mark lies on top. The painter's state is saved and restored, so the caller's pen, brush, font
// and render hints survive. A dashed ring needs a `ringWidth` above zero, because the dash lengths
// are divided by it.
void paintMarker(QPainter& painter, const QRectF& box, const MarkerLook& look) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawEllipse(box);
    if (look.ring) {
        QPen pen(*look.ring, look.ringWidth);
        // For a ring 2 wide the pattern is 1.5 on and 1.0 off in pen widths, which the pen draws
        // as 3 and 2.
        if (look.dashed) {
            // Dash lengths are in units of the pen's width; square caps would stretch each
            // dash by the pen's width and fill the gaps.
            pen.setDashPattern({3.0 / look.ringWidth, 2.0 / look.ringWidth});
            pen.setCapStyle(Qt::FlatCap);
        }
        painter.setPen(pen);
        // Without clearing the brush the second ellipse would lay the fill on again, and a
        // translucent fill would come out denser inside the ring.
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half the ring's width. In a 24
        // wide box a ring of 2 runs along 1 to 23 and its outer edge just touches 0 and 24.
        const qreal inset = look.ringWidth / 2;
        painter.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    }
    // Text is drawn with the pen, so the mark's colour has to replace the ring's pen here.
    painter.setPen(look.markColor);
    painter.setFont(look.font);
    painter.drawText(box, Qt::AlignCenter, look.mark);
    painter.restore();
}

// The filter is a child of the column and is deleted with it. Attach once per column: a second
// call would add a second filter doing the same work.
void KeepsWrappedHeight::attach(QWidget* column) {
    column->installEventFilter(new KeepsWrappedHeight(column));
}

// By the time a resize event arrives the widget already has its new width, so the height is worked
// out for the width that counts. The event is passed on, never swallowed. A column without a
// layout, or whose height does not depend on its width, keeps its minimum.
bool KeepsWrappedHeight::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        auto* column = static_cast<QWidget*>(watched);
        if (QLayout* layout = column->layout(); layout && layout->hasHeightForWidth()) {
            const int needed = layout->totalHeightForWidth(column->width());
            // A new minimum can make the parent's layout resize the column again; the comparison
            // ends that cycle once the value is right. The minimum also goes down again when a
            // wider column needs fewer lines.
            if (column->minimumHeight() != needed) column->setMinimumHeight(needed);
        }
    }
    return QObject::eventFilter(watched, event);
}

WrapLabel* wrapped(const QString& text, const QFont& font, QColor color, QWidget* parent) {
    auto* label = new WrapLabel(parent);
    // The format is set before the text, so characters that look like markup are shown as they are
    // and not taken for rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setFocusPolicy(Qt::NoFocus);
    PlainText::setColor(label, color);
    return label;
}

WrapLabel* headline(const QString& text, QWidget* parent) {
    return wrapped(text, BrandFont::display(26, QFont::DemiBold), Brand::ink, parent);
}

// The limit applies to the text inside, not to this widget, which may be wider than 560. Callout
// limits itself instead, because its painted box covers the whole widget.
Intro::Intro(const QString& text, QWidget* parent) : QWidget(parent) {
    leading(this, wrapped(text, BrandFont::body(15), Brand::inkSoft, this), maxWidth);
}

Callout::Callout(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(14, 11, 14, 11);
    box->addWidget(wrapped(text, BrandFont::body(13.5), Brand::ink, this));
    setMaximumWidth(maxWidth);
    // Expanding lets the box grow up to the maximum width set above, and the policy declares that
    // its height follows from its width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Callout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the border 1 wide, an inset of 0.5 puts the line on whole pixels inside the widget. At
    // a width of 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100; without the
    // inset half of it would be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Brand::withOpacity(Brand::honey, 0.45), 1));
    painter.setBrush(Brand::withOpacity(Brand::honeyTint, 0.55));
    painter.drawRoundedRect(box, 10, 10);
}

// `content` becomes a child of this field when it is added to the layout, so the field deletes it.
// The hint is tested for presence, not for emptiness: an empty string still adds a label and its
// spacing.
Field::Field(const QString& title, std::optional<QString> hint, QWidget* content, QWidget* parent)
    : QWidget(parent) {
    auto* layout = column(5);
    setLayout(layout);
    layout->addWidget(PlainText::label(title, BrandFont::body(13, QFont::DemiBold), Brand::ink));
    layout->addWidget(content);
    if (hint) {
        layout->addWidget(wrapped(*hint, BrandFont::body(12), Brand::inkSoft, this));
    }
}

namespace {

// The number badge of an instruction.
class NumberBadge : public QWidget {
public:
    NumberBadge(int n, QWidget* parent) : QWidget(parent), n_(n) {
        setFixedSize(Numbered::badge, Numbered::badge);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The values follow the order of MarkerLook's members, so a reordered struct has to be
        // matched here. With no ring set, the ring width of 0 is not used.
        paintMarker(painter, QRectF(rect()),
                    {Brand::ivory, std::nullopt, false, 0, QString::number(n_), Brand::ink,
                     BrandFont::body(12, QFont::Bold)});
    }

private:
    int n_;
};

// The marker of a milestone.
class MilestoneMarker : public QWidget {
public:
    MilestoneMarker(Milestone::Mark mark, QString text, QWidget* parent)
        : QWidget(parent)
        , mark_(mark)
        , text_(std::move(text)) {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        MarkerLook look;
        look.ringWidth = 2;
        look.mark = text_;
        look.font = BrandFont::body(12, QFont::Bold);
        switch (mark_) {
        // A done stage leaves `ring` unset and shows as a plain filled circle; the set ring width
        // then has no effect.
        case Milestone::Mark::done:
            look.fill = Brand::ink;
            look.markColor = Brand::ivory;
            break;
        case Milestone::Mark::waiting:
            look.fill = Brand::surface;
            look.ring = Brand::honey;
            look.dashed = true;
            look.markColor = Brand::honeyInk;
            break;
        case Milestone::Mark::open:
            look.fill = Brand::surface;
            look.ring = Brand::line;
            look.markColor = Brand::inkSoft;
            break;
        }
        QPainter painter(this);
        paintMarker(painter, QRectF(rect()), look);
    }

private:
    Milestone::Mark mark_;
    QString text_;
};

} // namespace

Numbered::Numbered(int n, const QString& title, std::optional<QString> hint, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* badge = new NumberBadge(n, this);
    const QFont titleFont = BrandFont::body(14.5, QFont::Medium);
    // The badge's text baseline sits 7 above its bottom; it lines up with the title's first
    // baseline, so whichever of the two would stand higher moves down.
    const int shift = (Numbered::badge - 7) - QFontMetrics(titleFont).ascent();
    auto* badgeColumn = column(0);
    // With a title ascent of 14 the shift is 24 - 7 - 14 = 3 and the texts start 3 lower. With an
    // ascent of 20 it is -3 and the badge moves down by 3 instead. At most one of the two offsets
    // is above zero.
    badgeColumn->addSpacing(std::max(0, -shift));
    badgeColumn->addWidget(badge);
    // The stretch takes the extra height when the title or hint wraps, so the badge stays level
    // with the first line.
    badgeColumn->addStretch(1);
    row->addLayout(badgeColumn);
    auto* texts = column(2);
    texts->setContentsMargins(0, std::max(0, shift), 0, 0);
    texts->addWidget(wrapped(title, titleFont, Brand::ink, this));
    if (hint) {
        texts->addWidget(wrapped(*hint, BrandFont::body(13), Brand::inkSoft, this));
    }
    row->addLayout(texts, 1);
}

Milestone::Milestone(Mark mark, const QString& title, std::optional<QString> hint, QWidget* parent)
    : QWidget(parent)
    , mark_(mark) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // markText() reads `mark_`, which the initializer list has set by now. The marker keeps its
    // own copy of the mark and the text.
    row->addWidget(new MilestoneMarker(mark, markText(), this), 0, Qt::AlignTop);
    auto* texts = column(2);
    texts->addWidget(wrapped(title, BrandFont::body(14.5, QFont::DemiBold), Brand::ink, this));
    if (hint) {
        texts->addWidget(wrapped(*hint, BrandFont::body(13), Brand::inkSoft, this));
    }
    row->addLayout(texts, 1);
}

QString Milestone::markText() const {
    // There is no default case, so a compiler can warn when a new mark is left out here. The empty
    // text at the end serves a value outside the enum.
    switch (mark_) {
    case Mark::done:
        return QStringLiteral("✓");
    case Mark::waiting:
        return QStringLiteral("…");
    case Mark::open:
        return QStringLiteral("3");
    }
    return {};
}

MailLine::MailLine(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(12);
    auto* name = PlainText::label(label, BrandFont::body(13.5), Brand::inkSoft, this);
    name->setFixedWidth(60);
    row->addWidget(name);
    QLabel* shown =
        PlainText::label(value, BrandFont::body(13.5, QFont::DemiBold), Brand::ink, this);
    // The label in front is not made selectable here, just the value.
    PlainText::makeSelectable(shown);
    row->addWidget(shown);
    // The stretch takes the spare width, so the value stays right behind its label.
    row->addStretch(1);
}

PrinterRow::PrinterRow(const QString& name, bool selected, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent)
    , selected_(selected)
    , hover_(Hover::attach(this)) {
    setText(name);
    setFont(BrandFont::body(14, QFont::Medium));
    setFocusPolicy(Qt::NoFocus);
    setToolTip(PlainText::toolTip(name));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A click runs the action and leaves `selected_` as it is; the highlight moves when the owner
    // calls setSelected() on the rows concerned. An empty action makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void PrinterRow::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

bool PrinterRow::hot() const {
    return hover_->hot();
}

namespace {
constexpr int printerIcon = 16;
}

// The numbers repeat the positions used in paintEvent() and must change together with them. A name
// 100 wide in a font 17 high gives 12 + 16 + 10 + 16 + 10 + 100 + 12 = 176 by 17 + 20 = 37.
QSize PrinterRow::sizeHint() const {
    const QFontMetrics metrics(font());
    const int height = std::max(printerIcon, metrics.height()) + 2 * 10;
    return {12 + printerIcon + 10 + printerIcon + 10 + metrics.horizontalAdvance(text()) + 12,
            height};
}

// Keeps the same 76 of icons, gaps and padding, but asks for just three ellipses' width of text.
// The row can thus shrink below its name, which paintEvent() then cuts short.
QSize PrinterRow::minimumSizeHint() const {
    return {12 + printerIcon * 2 + 20 + QFontMetrics(font()).horizontalAdvance(u'…') * 3 + 12,
            sizeHint().height()};
}

bool PrinterRow::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void PrinterRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.5);
    // Half of the 1.5 wide border, so that the line is not clipped at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor fill = Brand::surface;
    // Selection wins over hovering: a selected row looks the same with and without the pointer on
    // it.
    if (selected_)
        fill = Brand::withOpacity(Brand::honeyTint, 0.45);
    else if (hot())
        fill = Brand::withOpacity(Brand::ivory, 0.6);
    painter.setPen(QPen(selected_ ? Brand::honey : Brand::line, 1.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 10, 10);

    const qreal dpr = devicePixelRatioF();
    const int y = (height() - printerIcon) / 2;
    int x = 12;
    const QPixmap radio =
        selected_ ? BrandIcon::pixmap(QStringLiteral("largecircle.fill.circle"), Brand::ink,
                                      printerIcon, dpr)
                  : BrandIcon::pixmap(QStringLiteral("circle"), Brand::inkSoft, printerIcon, dpr);
    painter.drawPixmap(x, y, radio);
    x += printerIcon + 10;
    painter.drawPixmap(
        x, y, BrandIcon::pixmap(QStringLiteral("printer"), Brand::inkSoft, printerIcon, dpr));
    x += printerIcon + 10;
    // The text starts at 12 + 26 + 26 = 64 and ends 12 before the right edge. At the width from
    // sizeHint(), 176 in the example there, this leaves exactly the 100 the name needs.
    const QRect textBox(x, 0, width() - x - 12, height());
    painter.setPen(Brand::ink);
    painter.setFont(font());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, textBox.width()));
}

Summary::Summary(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(8);
    row->addWidget(PlainText::label(label, BrandFont::body(14), Brand::inkSoft, this));
    // A long queue name ends in "…" at the row's end, the whole of it in the tooltip.
    value_ = new ElidedLabel(value, BrandFont::body(14, QFont::DemiBold), Brand::ink, this);
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value_->setMinimumWidth(0);
    // The value takes the width beyond the label and is aligned right, so the values of summaries
    // stacked at one width end at the same edge.
    row->addWidget(value_, 1);
}

void Summary::setValue(const QString& value) {
    PlainText::setText(value_, value);
}
