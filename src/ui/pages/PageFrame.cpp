/*
 * Paints a page in the shared colour and lays out an empty toolbar with a line under it; both
 * layouts go back to the caller, so what it adds to the column lands below the line.
 */
#include "ui/pages/PageFrame.h"

#include "ui/common/Lines.h"
#include "ui/theme/Brand.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PageFrame PageFrame::on(QWidget* page) {
    // Without this a child widget leaves the Window colour of its palette unpainted.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, Brand::page);
    page->setPalette(palette);

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 11, 20, 11);
    toolbar->setSpacing(12);
    column->addLayout(toolbar);
    column->addWidget(new HLine(page));
    return {column, toolbar};
}
