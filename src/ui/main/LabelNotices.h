#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class CappedArea;
class QVBoxLayout;
class Store;

// What the packing table must not let the seller forget about bought labels: each label that
// was bought in Billbee without reaching this station ("bitte dort drucken"), and a list of
// unclear purchases that could not be read. Each notice stays, also across restarts, until
// the seller presses its "Gesehen" button; the band takes no space while there is none.
class LabelNotices : public QWidget {
    Q_OBJECT

public:
    explicit LabelNotices(Store& store, QWidget* parent = nullptr);

    // The most height the notices take; more of them scroll.
    static constexpr int bandCap = 140;

    void sync();

private:
    QWidget* notice(const QString& text, const QString& name, std::function<void()> dismiss);

    Store& store_;
    CappedArea* area_;
    QVBoxLayout* rows_;
    QList<QWidget*> shown_;
    // The texts of the notices shown, to leave them be when nothing changed.
    QStringList texts_;
};
