/*
 * Puts a painted bar and a caller's widget side by side in one row. The content sets the height,
 * and the bar stretches to match it.
 */
#include "ui/main/Quote.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

class QuoteBar : public QWidget {
public:
    QuoteBar(QColor tint, QWidget* parent) : QWidget(parent), tint_(tint) {
        setFixedWidth(3);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint_);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor tint_;
};

} // namespace

Quote::Quote(QColor tint, QWidget* content, QWidget* parent) : QWidget(parent) {
    auto* bar = new QuoteBar(tint, this);
    bar->setObjectName(QStringLiteral("quoteBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(11);
    // Added without an alignment, so the layout stretches the bar over the full row; an alignment
    // flag would hold it to its size hint.
    row->addWidget(bar);
    // The layout makes the content a child of this widget, and the stretch of 1 gives it the width
    // left over.
    row->addWidget(content, 1, Qt::AlignTop);
    // The bar spans the row because it expands; the content decides the row's height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}
