#include "ui/main/DecisionColumn.h"

#include "ui/main/AddressBlock.h"
#include "ui/main/Lines.h"
#include "ui/main/PortoBlock.h"
#include "ui/theme/Brand.h"

#include <QVBoxLayout>

DecisionColumn::DecisionColumn(Store& store, const Order& order, QWidget* parent)
    : QScrollArea(parent)
    , orderId_(order.id) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::surface);
    setPalette(palette);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    auto* content = new QWidget(this);
    content->setAutoFillBackground(true);
    content->setPalette(palette);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    address_ = new AddressBlock(store, order, content);
    column->addWidget(address_);
    column->addWidget(new ::HLine(content));
    porto_ = new PortoBlock(store, order, content);
    column->addWidget(porto_);
    column->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(palette);
}
