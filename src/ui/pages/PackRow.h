#pragma once

#include "model/Journal.h"
#include "ui/pages/ListRow.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class JournalThumb;
class PackPills;
class QLabel;
class QVBoxLayout;
class QtyBadge;
class QGraphicsOpacityEffect;

// The column widths the header and the rows of the pack list share.
namespace PackColumns {
inline constexpr int paddingX = 20;
inline constexpr int spacing = 14;
inline constexpr int check = 26;
inline constexpr int code = 76;
inline constexpr int articleSpacing = 10;
inline constexpr int qty = 44;
inline constexpr int thumb = 54;
inline constexpr int shipping = 220;
} // namespace PackColumns

// The column titles above the pack list, on ivory at half opacity.
class PackHeader : public QWidget {
    Q_OBJECT

public:
    explicit PackHeader(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The packed checkbox of a row: an empty square while open, a filled ticked square when
// packed; the whole 26 × 30 box takes clicks.
class PackCheck : public QAbstractButton {
    Q_OBJECT

public:
    explicit PackCheck(QWidget* parent = nullptr);
    // `opacity`: the row's, which the symbol takes (the focus ring over it does not).
    void setState(bool packed, bool hovering, qreal opacity);
    bool packed() const { return packed_; }
    QColor tint() const;
    QString symbol() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool packed_ = false;
    bool hovering_ = false;
    qreal opacity_ = 1;
};

// One article line: quantity, picture, SKU, title and attribute pills.
class PackArticle : public QWidget {
    Q_OBJECT

public:
    explicit PackArticle(QWidget* parent = nullptr);
    void setItem(const JournalItem& item);

    // The pills of an item: its attributes when it has them, else its detail text as one pill
    // (journals written before attributes were kept), else none.
    static QStringList pillsOf(const JournalItem& item);

private:
    QtyBadge* badge_;
    JournalThumb* thumb_;
    QLabel* sku_;
    QLabel* title_;
    PackPills* pills_;
};

// One printed parcel of the pack list: checkbox, pack code, article lines and notes, and the
// shipping lines. Texts are selectable. A row is reused for other entries as the list
// scrolls; setEntry() updates it in place.
class PackRow : public ListRow {
    Q_OBJECT

public:
    explicit PackRow(QWidget* parent = nullptr);

    void setEntry(const JournalEntry& entry);
    qint64 entryId() const { return id_; }
    bool packed() const { return packed_; }

    // 1 while open, 0.5 when packed.
    qreal opacity() const;

signals:
    // The checkbox was clicked: the wanted packed state of the entry.
    void toggled(qint64 entryId, bool packed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hoverChanged() override;

private:
    qint64 id_ = 0;
    bool packed_ = false;
    PackCheck* check_;
    // Everything of the row but the checkbox: it fades when the parcel is packed.
    QWidget* body_;
    QLabel* code_;
    QVBoxLayout* articlesColumn_;
    QList<PackArticle*> articles_;
    QList<QWidget*> notes_;
    QLabel* recipient_;
    QLabel* place_;
    QLabel* product_;
    QLabel* envelope_;
    QGraphicsOpacityEffect* fade_;
};
