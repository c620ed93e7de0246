#pragma once

#include <QWidget>

class Caption;
class QLabel;

// The caption "SKU" followed by the article number in the system's monospaced font,
// semibold, Brand::ink, on one baseline. The number can be selected for copying.
class SkuTag : public QWidget {
    Q_OBJECT

public:
    SkuTag(const QString& sku, qreal size, QWidget* parent = nullptr);
    void setSku(const QString& sku);

private:
    void alignBaselines();

    Caption* caption_;
    QLabel* number_;
};
