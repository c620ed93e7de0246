#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QScrollArea>
#include <array>
#include <optional>

class QueueCard;
class Store;

// The header of one group: its title in capitals and its count, in the group's colour.
class QueueGroupHeader : public QWidget {
    Q_OBJECT

public:
    QueueGroupHeader(const QString& title, QColor color, QWidget* parent = nullptr);
    void setCount(int count);
    QString title() const { return title_; }
    int count() const { return count_; }
    QColor color() const { return color_; }
    // 14 above, one line of 10 px bold text, 4 below.
    static int fullHeight();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QColor color_;
    int count_ = 0;
};

// The narrow left column of the packing table: every parcel of the queue as a card, in four
// groups ("Braucht deine Hilfe", "Bereit", "Zurückgestellt", "Erledigt"), each under a
// header with its count; an empty group shows nothing. Cards are kept by order id and only
// those whose ids came or went are made or dropped. A click on a card selects its parcel,
// except while an inline edit is open.
class QueueRail : public QScrollArea {
    Q_OBJECT

public:
    explicit QueueRail(Store& store, QWidget* parent = nullptr);

    void sync();

    static constexpr int railWidth = 262;
    static constexpr int padding = 10;
    static constexpr int spacing = 2;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Brings the selected card into view when the selection changed or its card moved (a
    // corrected address moves it into another group), and hands it the rail's Tab stop.
    void syncSelection();
    void place();
    // Scrolls so that `card` (and the header above the first card of a group) shows whole.
    void showWhole(QueueCard* card);
    void select(qint64 id);

    Store& store_;
    QWidget* content_;
    std::array<QueueGroupHeader*, 4> headers_{};
    QHash<qint64, QueueCard*> cards_;
    // The selection last scrolled into view.
    std::optional<qint64> scrolledTo_;
    // Where its card stood then.
    int scrolledToY_ = -1;
    // Per group: whether it shows, then its card ids (for placing after a resize).
    std::array<QList<qint64>, 4> groups_;
};
