#include "ui/common/CappedArea.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>

CappedArea::CappedArea(QWidget* content, int cap, QWidget* parent)
    : QScrollArea(parent)
    , cap_(cap) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // Set again after setWidget, which fills the content's background.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
}

int CappedArea::contentHeight(int width) const {
    const QWidget* content = widget();
    if (!content) return 0;
    return content->hasHeightForWidth() ? content->heightForWidth(width)
                                        : content->sizeHint().height();
}

int CappedArea::heightForWidth(int width) const {
    return std::min(cap_, contentHeight(width));
}

QSize CappedArea::sizeHint() const {
    const int width = widget() ? widget()->sizeHint().width() : 0;
    return {width, heightForWidth(this->width() > 0 ? this->width() : width)};
}

QSize CappedArea::minimumSizeHint() const {
    // Never squeezed below what it shows: the band keeps its entries readable and the page
    // below gives way.
    return {0, sizeHint().height()};
}

bool CappedArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void CappedArea::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Wrapped texts need another height at another width.
    if (height() != heightForWidth(width())) updateGeometry();
}
