/*
 * Stacks the address block and the postage block in one scrolling column and goes back to its top
 * when another parcel is selected. The two blocks are built once and take the store themselves, so
 * sync() passes them nothing. It compares the selected parcel's id with shownId_ and resets the
 * scroll position when they differ.
 */
#include "ui/main/DecisionColumn.h"

#include "store/Store.h"
#include "ui/common/Lines.h"
#include "ui/common/StoreFollower.h"
#include "ui/main/AddressBlock.h"
#include "ui/main/PortoBlock.h"
#include "ui/theme/Brand.h"

#include <QScrollBar>
#include <QVBoxLayout>

DecisionColumn::DecisionColumn(Store& store, QWidget* parent) : QScrollArea(parent), store_(store) {
    setObjectName(QStringLiteral("decision"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hidden bar keeps its range and value, so sync() can still scroll through it.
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
    column->addWidget(new AddressBlock(store, content));
    column->addWidget(new ::HLine(content));
    column->addWidget(new PortoBlock(store, content));
    column->addStretch(1);
    setWidget(content);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(palette);

    new StoreFollower(store_, this, Store::Change::selection | Store::Change::orders,
                      [this] { sync(); });
    sync();
}

void DecisionColumn::sync() {
    const std::optional<Order> current = store_.current();
    // An empty selection keeps the old id, so coming back to the same parcel does not move the
    // column.
    if (!current || current->id == shownId_) return;
    shownId_ = current->id;
    verticalScrollBar()->setValue(0);
}
