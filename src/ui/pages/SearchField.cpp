/*
 * Builds a one-line search box out of a bare line edit, with the icon, the clear button and the
 * painted box around it. The line edit holds the only copy of the text: typing, setText() and the
 * clear button all change it there, and its textChanged signal then updates the button and is
 * passed on to the outside. Focus given to the box goes to the line edit, whose focus events are
 * watched so that the ring is repainted.
 */
#include "ui/pages/SearchField.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/HandCursor.h"
#include "ui/theme/KeyFocus.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

SearchField::SearchField(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(11, 7, 11, 7);
    row->setSpacing(7);
    auto* glass = new QLabel(this);
    glass->setPixmap(BrandIcon::pixmap(QStringLiteral("magnifyingglass"), Brand::inkSoft, 12,
                                       devicePixelRatioF()));
    row->addWidget(glass);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("searchEntry"));
    field_->setFrame(false);
    field_->setFont(BrandFont::body(14));
    field_->setPlaceholderText(QStringLiteral("Kunde, Bestellnummer, Artikel oder Sendungsnummer"));
    field_->setFixedWidth(290);
    QPalette palette = field_->palette();
    // The line edit would otherwise fill its own rectangle over the rounded box that paintEvent()
    // draws beneath it.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Brand::ink);
    palette.setColor(QPalette::PlaceholderText, Brand::withOpacity(Brand::inkSoft, 0.7));
    field_->setPalette(palette);
    row->addWidget(field_);
    setFocusProxy(field_);
    // The ring is painted by this widget but depends on the focus of its child, so the child's
    // focus events have to be seen here.
    field_->installEventFilter(this);

    auto* clear = new QToolButton(this);
    clear->setAutoRaise(true);
    // A click on the button leaves the focus where it is, so the seller can go on typing after
    // emptying the field.
    clear->setFocusPolicy(Qt::NoFocus);
    clear->setIcon(QIcon(BrandIcon::pixmap(QStringLiteral("xmark.circle.fill"), Brand::inkSoft, 12,
                                           devicePixelRatioF())));
    clear->setIconSize(QSize(12, 12));
    clear->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    clear->setVisible(false);
    handCursor(clear);
    clear_ = clear;
    clear_->setObjectName(QStringLiteral("clearSearch"));
    // The button holds its place while hidden, so the box does not change width.
    QSizePolicy keep = clear_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(keep);
    row->addWidget(clear_);
    connect(clear_, &QAbstractButton::clicked, this, [this] { field_->clear(); });
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The button is up to date before listeners hear of the new text. Clearing comes through
        // here as well, with an empty text, and so hides the button.
        clear_->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
}

QString SearchField::text() const {
    return field_->text();
}

void SearchField::setText(const QString& text) {
    if (field_->text() != text) field_->setText(text);
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Brand::line, 1));
    painter.setBrush(Brand::surface);
    // A pen of width 1 is centred on the outline. Moved in by half a pixel, the line covers whole
    // pixels and stays inside the widget; the radius shrinks likewise, from 10 to 9.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    // The caret alone is easily missed: the box shows where the keys go.
    if (field_->hasFocus()) KeyFocus::paintMark(painter, QRectF(rect()), 10);
}

bool SearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // The event is only observed: passed on to the base class, it still reaches the line edit,
    // which needs it for its caret.
    return QWidget::eventFilter(watched, event);
}
