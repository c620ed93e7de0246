#pragma once

#include <QWidget>

class Capsule;
class IconButton;
class NavItem;
class QLabel;
class Store;

// The bar across the top of the main window: the brand mark, the three page tabs with their
// counts, and on the right the demo badge, the day's done counter, the sync status, the
// reload button (also Ctrl+R) and the settings button.
class HeaderBar : public QWidget {
    Q_OBJECT

public:
    explicit HeaderBar(Store& store, QWidget* parent = nullptr);

    // "3/8 erledigt".
    static QString doneText(int done, int open);

    void sync();

    // The bar's own row height and its paddings.
    static constexpr int rowHeight = 36;
    static constexpr int paddingX = 20;
    // The window manager draws its own title bar above the window, so the bar does not leave
    // room for window buttons at the top.
    static constexpr int paddingTop = 12;
    static constexpr int paddingBottom = 12;

signals:
    void settingsRequested();

private:
    Store& store_;
    NavItem* orders_;
    NavItem* packList_;
    NavItem* history_;
    Capsule* demo_;
    QLabel* done_;
    IconButton* reload_;
};
