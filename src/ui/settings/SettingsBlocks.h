#pragma once

#include "ui/settings/SettingsPane.h"

#include <QAbstractButton>
#include <QFrame>
#include <QWidget>
#include <functional>

class Caption;
class Hover;
class QLabel;
class QVBoxLayout;
class Switch;

// The building blocks of every settings pane.

// One entry of the sidebar: the pane's symbol and title on a rounded wash, honey while it is
// the pane shown, ivory under the pointer.
class PaneButton : public QAbstractButton {
    Q_OBJECT

public:
    PaneButton(SettingsPane pane, bool active, QWidget* parent = nullptr);

    SettingsPane pane() const { return pane_; }
    bool active() const { return active_; }
    void setActive(bool active);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsPane pane_;
    bool active_;
    Hover* hover_;
};

// A captioned card of rows on the surface colour, with an optional footer under it. Rows
// stack without gaps; a pane adds the separators between them itself (addLine).
class SettingsCard : public QWidget {
    Q_OBJECT

public:
    SettingsCard(const QString& title, const QString& footer, QWidget* parent = nullptr);

    void addRow(QWidget* row);
    void setTitle(const QString& title);
    QString title() const;
    // A 1 px separator across the card.
    void addLine();
    // A row that shows only while it holds a text (the result lines of the test prints).
    QLabel* addResultLine();

private:
    Caption* caption_;
    QWidget* card_;
    QVBoxLayout* rows_;
    QLabel* footer_ = nullptr;
};

// A titled row: the title and an optional hint on the left, the control on the right.
class SettingRow : public QWidget {
    Q_OBJECT

public:
    SettingRow(const QString& title, const QString& hint, QWidget* control,
               QWidget* parent = nullptr);

    QWidget* control() const { return control_; }

private:
    QLabel* title_;
    QLabel* hint_ = nullptr;
    QWidget* control_;
};

// A row whose control is a switch bound to a value that lives elsewhere: the switch shows
// get() and a flip by the seller calls set(wanted). The switch then shows get() again, so a
// refused change (the last active order state) snaps back.
class ToggleRow : public SettingRow {
    Q_OBJECT

public:
    struct Binding {
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    ToggleRow(const QString& title, const QString& hint, Binding isOn, QWidget* parent = nullptr);

    Switch* toggle() const { return switch_; }
    // Shows the bound value again.
    void sync();

private:
    Switch* switch_;
    Binding binding_;
};

// The column titles above the rows of a list card, on a faint ivory band. Each column has a
// fixed width; width 0 takes the remaining width. The last column may be an untitled spacer.
class ListHeader : public QWidget {
    Q_OBJECT

public:
    struct Column {
        QString title;
        int width = 0;
    };
    explicit ListHeader(const QList<Column>& columns, QWidget* parent = nullptr);
    QLabel* title(int column) const { return titles_.value(column); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QLabel*> titles_;
};

// Lays out a list row of a card: a line above, then the returned row of its cells, padded
// 16 by 8 with 12 between cells.
class QHBoxLayout;
QHBoxLayout* listRowLayout(QWidget* row);

// A small borderless symbol button of a list row (28 px wide), with its tooltip.
class BrandButton;
BrandButton* rowSymbolButton(const QString& symbol, const QString& tooltip);

// A note inside a card (an empty list's text): body 13, soft ink, wrapping, padded 16.
QLabel* cardNote(const QString& text);

// Gives the control of a row its fixed width (the height stays its own); the control's
// accessible name becomes the row's title.
void settingsControl(QWidget* control, int width);

// The label of a result line, empty and hidden until setResult gives it a text.
void setResult(QLabel* line, const QString& text);
