#pragma once

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// The frame both pages share: the page colour, a toolbar row padded 20 × 11 with gaps of 12,
// and a line under it. The caller fills the toolbar and adds the body to the column.
struct PageFrame {
    QVBoxLayout* column;
    QHBoxLayout* toolbar;

    static PageFrame on(QWidget* page);
};
