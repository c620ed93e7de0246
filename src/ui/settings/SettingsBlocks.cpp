/*
 * Builds the shared parts that settings panes are put together from: sidebar entries, captioned
 * cards, titled rows, list headers and list cells. A card stacks the widgets handed to addRow in
 * the order of the calls, with addLine placing separators between them. Text goes through
 * PlainText labels, apart from a card's footer, which is read as Markdown. ToggleRow keeps no
 * value of its own: it reads and writes through its Binding, so sync has to be called when the
 * value changes elsewhere. A result line comes from addResultLine and is then filled, shown and
 * hidden through setResult.
 */
#include "ui/settings/SettingsBlocks.h"

#include "ui/common/Caption.h"
#include "ui/common/Lines.h"
#include "ui/common/Panels.h"
#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/Hover.h"
#include "ui/theme/Switch.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace {

// These sizes are shared by sizeHint and paintEvent; both must use the same sum, or the title is
// drawn in a box narrower than the one measured for it.
constexpr int paneButtonPaddingX = 10;
constexpr int paneButtonPaddingY = 8;
constexpr int symbolFrame = 18;
constexpr int symbolSpacing = 9;
constexpr int symbolSize = 13;

QFont paneTitleFont(bool active) {
    return BrandFont::body(14, active ? QFont::DemiBold : QFont::Medium);
}

} // namespace

PaneButton::PaneButton(SettingsPane pane, bool active, QWidget* parent)
    : QAbstractButton(parent)
    , pane_(pane)
    , active_(active)
    , hover_(Hover::attach(this)) {
    // The title is kept as the button's own text, so sizeHint and paintEvent both take it from
    // text().
    setText(SettingsPanes::info(pane).sidebarTitle);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(paneTitleFont(active));
}

void PaneButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    setFont(paneTitleFont(active));
    update();
}

// Measures with the heavier font of the active state whatever the current state, so the sidebar
// does not shift when the selection moves. A title 60 px wide in a 19 px high font gives 20 + 18 +
// 9 + 60 = 107 by 16 + 19 = 35. The symbol frame keeps the height at 34 or more.
QSize PaneButton::sizeHint() const {
    const QFontMetricsF metrics(paneTitleFont(true));
    const qreal width =
        2 * paneButtonPaddingX + symbolFrame + symbolSpacing + metrics.horizontalAdvance(text());
    const qreal height = 2 * paneButtonPaddingY + std::max<qreal>(metrics.height(), symbolFrame);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void PaneButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The active state wins over the pointer, so the entry of the pane shown keeps its honey wash
    // when hovered. With neither, the colour is transparent and no background is drawn.
    const QColor wash = active_         ? Brand::honeyTint
                        : hover_->hot() ? Brand::ivory
                                        : QColor(Qt::transparent);
    if (wash.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const QColor ink = active_ ? Brand::ink : Brand::inkSoft;
    const QPixmap symbol =
        BrandIcon::pixmap(SettingsPanes::info(pane_).symbol, ink, symbolSize, devicePixelRatioF());
    // Centres the symbol in its frame: the integer division (18 - 13) / 2 gives 2, so x is 12. The
    // vertical offset divides by 2.0 and may fall on half a pixel.
    const int symbolX = paneButtonPaddingX + (symbolFrame - symbolSize) / 2;
    painter.drawPixmap(QPointF(symbolX, (height() - symbolSize) / 2.0), symbol);
    painter.setPen(ink);
    painter.setFont(font());
    const QRectF titleBox(paneButtonPaddingX + symbolFrame + symbolSpacing, 0,
                          width() - paneButtonPaddingX * 2 - symbolFrame - symbolSpacing, height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

// The card frame is made in the initialiser list because the rows layout is installed on it. That
// layout makes each added row a child of the frame. footer_ stays null when the footer text is
// empty, and the column then ends with the card.
SettingsCard::SettingsCard(const QString& title, const QString& footer, QWidget* parent)
    : QWidget(parent)
    , card_(new CardFrame(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    caption_ = new Caption(title, this);
    column->addWidget(caption_);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column->addWidget(card_);
    if (!footer.isEmpty()) {
        // The footers are the program's own texts and may carry emphasis or a link.
        footer_ = new QLabel(footer, this);
        footer_->setObjectName(QStringLiteral("footer"));
        footer_->setTextFormat(Qt::MarkdownText);
        footer_->setOpenExternalLinks(true);
        footer_->setWordWrap(true);
        footer_->setFont(BrandFont::body(12.5));
        footer_->setContentsMargins(2, 0, 2, 0);
        PlainText::setColor(footer_, Brand::inkSoft);
        column->addWidget(footer_);
    }
}

void SettingsCard::addRow(QWidget* row) {
    rows_->addWidget(row);
}

void SettingsCard::setTitle(const QString& title) {
    caption_->setCaption(title);
}

QString SettingsCard::title() const {
    return caption_->text();
}

void SettingsCard::addLine() {
    rows_->addWidget(new HLine(card_));
}

// The line starts hidden so that it takes no height in the card. The card owns the label; the
// caller keeps the pointer and passes it to setResult. There is no top margin because the line
// belongs to the row above it.
QLabel* SettingsCard::addResultLine() {
    QLabel* line = PlainText::wrappingLabel(QString(), BrandFont::body(13, QFont::Medium),
                                            Brand::honeyInk, card_);
    PlainText::makeSelectable(line);
    line->setContentsMargins(16, 0, 16, 12);
    line->hide();
    rows_->addWidget(line);
    return line;
}

// Takes over the control, which must not be null. The text column has the stretch, so the control
// keeps its width at the right edge.
SettingRow::SettingRow(const QString& title, const QString& hint, QWidget* control, QWidget* parent)
    : QWidget(parent)
    , control_(control) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(18);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    title_ = PlainText::label(title, BrandFont::body(14, QFont::Medium), Brand::ink, this);
    text->addWidget(title_);
    if (!hint.isEmpty()) {
        hint_ = PlainText::wrappingLabel(hint, BrandFont::body(12.5), Brand::inkSoft, this);
        hint_->setObjectName(QStringLiteral("hintLabel"));
        text->addWidget(hint_);
    }
    row->addLayout(text, 1);
    control->setParent(this);
    // A name the control already carries is kept; otherwise a screen reader would have only an
    // unnamed control beside the title.
    if (control->accessibleName().isEmpty()) control->setAccessibleName(title);
    row->addWidget(control, 0, Qt::AlignVCenter);
}

// The cast holds because the control is the Switch created in the call to the base constructor.
// Both functions of the binding must be set: get runs here already through sync, and calling an
// empty std::function throws.
ToggleRow::ToggleRow(const QString& title, const QString& hint, Binding isOn, QWidget* parent)
    : SettingRow(title, hint, new Switch, parent)
    , switch_(static_cast<Switch*>(control()))
    , binding_(std::move(isOn)) {
    sync();
    connect(switch_, &Switch::clicked, this, [this](bool wanted) {
        // The value is read back after the write instead of trusting wanted: if set(false) is
        // refused, get() still returns true and sync turns the switch on again.
        binding_.set(wanted);
        sync();
    });
}

void ToggleRow::sync() {
    const bool on = binding_.get();
    if (switch_->isChecked() != on) switch_->setChecked(on);
}

// Sets the width alone. The accessible name is filled in by SettingRow's constructor when the
// control has none.
void settingsControl(QWidget* control, int width) {
    control->setFixedWidth(width);
}

void setResult(QLabel* line, const QString& text) {
    PlainText::setText(line, text);
    line->setVisible(!text.isEmpty());
}

ListHeader::ListHeader(const QList<Column>& columns, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    for (const Column& column : columns) {
        QLabel* title = PlainText::label(column.title, BrandFont::body(12, QFont::Medium),
                                         Brand::inkSoft, this);
        // A column with a positive width is fixed and gets no stretch. The others share what is
        // left, so columns of 0, 80 and 28 give the first one all the remaining width.
        if (column.width > 0) title->setFixedWidth(column.width);
        row->addWidget(title, column.width > 0 ? 0 : 1);
        titles_.append(title);
    }
}

void ListHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Brand::withOpacity(Brand::ivory, 0.4));
}

// Installs a layout on the row, so the row must not have one yet. The cells use the same side
// margin of 16 and spacing of 12 as ListHeader, which keeps equal column widths aligned under
// their titles.
QHBoxLayout* listRowLayout(QWidget* row) {
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HLine(row));
    auto* cells = new QHBoxLayout;
    cells->setContentsMargins(16, 8, 16, 8);
    cells->setSpacing(12);
    column->addLayout(cells);
    return cells;
}

// The button has no parent yet; it gets one when the caller adds it to a row's layout.
BrandButton* rowSymbolButton(const QString& symbol, const QString& tooltip) {
    auto* button = new BrandButton(QString(), QuietButtonStyle(13));
    button->setSymbol(symbol);
    button->setToolTip(tooltip);
    button->setFixedWidth(28);
    return button;
}

QLabel* cardNote(const QString& text) {
    QLabel* note = PlainText::wrappingLabel(text, BrandFont::body(13), Brand::inkSoft, nullptr);
    note->setContentsMargins(16, 16, 16, 16);
    return note;
}
