#pragma once

#include "model/Order.h"

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class BrandButton;
class ElidedLabel;
class IconButton;
class MenuRow;
class QLabel;
class QShortcut;
class Spinner;
class Store;

// The pop-over of the more-actions button: a column of menu rows on the surface colour.
class ActionMenu : public QFrame {
    Q_OBJECT

public:
    explicit ActionMenu(QWidget* parent = nullptr);
    void add(QWidget* row);
    // Puts the focus on the first row that can be chosen (a menu opened from the keyboard).
    void focusFirstRow();

    // At least this wide, and wider where a row needs it.
    static constexpr int menuWidth = 272;

signals:
    void closed();

protected:
    void hideEvent(QHideEvent* event) override;
    // Up and Down walk the rows.
    void keyPressEvent(QKeyEvent* event) override;
};

// The pack code to write on the parcel, large on a honey tint.
class CodeBadge : public QWidget {
    Q_OBJECT

public:
    explicit CodeBadge(QWidget* parent = nullptr);
    void setCode(const QString& code);
    QString code() const { return code_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
};

// The bottom bar of the packing table: an error banner when something failed, then the row
// with the more-actions menu, "Später", a spinner while printing, the pack code, the status
// line, the postage hint and the main button, which Return presses. Follows whichever parcel
// is current; what it keeps (an open question, an action error) belongs to the bar.
class ActionBar : public QWidget {
    Q_OBJECT

public:
    explicit ActionBar(Store& store, QWidget* parent = nullptr);

    // The bar's actions, as its controls run them.
    void print();
    // Return: prints unless the store has just moved the selection by itself.
    void pressReturn();
    void openMenu();
    void closeBanner();
    void askState(int state);

    void sync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the bar derives from the store for the current parcel.
    bool printed() const;
    bool blocked() const;
    QString packCode() const;
    // The banner: the bar's own error, else the store's error status (while its parcel is
    // selected), else the label trouble of the parcel.
    QString bannerText() const;
    QString labelTrouble() const;
    // Whether the main button (and Return) may start the label road now.
    bool canPrint() const;
    // Whether Return prints a stored label again instead of buying one.
    bool reprints() const;
    // Whether the store's status belongs to the parcel shown (or to none).
    bool statusShown() const;
    // The status line: the store's status where it belongs to this parcel, and the orders
    // still being set shipped after an earlier print.
    QString statusLine(bool bannerShown) const;
    QCoro::Task<void> runPrint();
    // Asks before the change; a yes starts it.
    void confirm(const Order& parcel, int state);
    void changeState(Order parcel, int state);
    void buildMenu(const Order& parcel);

    Store& store_;
    std::optional<Order> order_;
    std::optional<int> confirmState_;
    QString actionError_;
    // Parcels whose order state is being changed right now.
    QSet<qint64> statesInFlight_;

    QWidget* banner_;
    QLabel* bannerText_;
    IconButton* closeBanner_;
    IconButton* more_;
    BrandButton* later_;
    Spinner* spinner_;
    CodeBadge* badge_;
    ElidedLabel* status_;
    ElidedLabel* hint_;
    BrandButton* main_;
    QList<QShortcut*> returnKeys_;
    // Whether the main button had the focus when its print began.
    bool focusBack_ = false;
    QPointer<ActionMenu> menu_;
};
