#pragma once

#include <QWidget>

class QVariantAnimation;
class Store;

// A 3 px bar below the header that fills with the share of today's parcels already done:
// done today / (done today + open), a honey gradient on the line colour. Changes glide over
// 0.3 s. Tooltip: "2 von 8 erledigt".
class DayProgress : public QWidget {
    Q_OBJECT

public:
    explicit DayProgress(Store& store, QWidget* parent = nullptr);

    // 0 when there is nothing today, else done / total.
    static double fraction(int done, int open);

    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Store& store_;
    double target_ = 0;
    double shown_ = 0;
    QVariantAnimation* glide_;
};
