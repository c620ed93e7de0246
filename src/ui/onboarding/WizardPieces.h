#pragma once

#include "ui/common/WrapLabel.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class Hover;
class QPainter;

// The small views the wizard's steps are made of. They hold nothing but what they are given
// and show every text as plain text; wrapped texts always take the height of all their lines.

// A wrapped plain-text label that takes no focus.
WrapLabel* wrapped(const QString& text, const QFont& font, QColor color, QWidget* parent = nullptr);

// A step's heading: display font 26 semibold, wrapped.
WrapLabel* headline(const QString& text, QWidget* parent = nullptr);

// A step's introduction: body font 15 in ink-soft, wrapped, at most 560 wide at the leading
// edge.
class Intro : public QWidget {
    Q_OBJECT
public:
    explicit Intro(const QString& text, QWidget* parent = nullptr);
    static constexpr int maxWidth = 560;
};

// A hint in a pale honey box (at most 560 wide) with a thin honey border.
class Callout : public QWidget {
    Q_OBJECT
public:
    explicit Callout(const QString& text, QWidget* parent = nullptr);
    static constexpr int maxWidth = 560;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Keeps a column of wrapped texts at least as tall as its texts need at its width: a layout
// of such columns side by side (each sharing the width evenly) can otherwise give one less
// height than its lines take, and the last line loses its descenders.
class KeepsWrappedHeight : public QObject {
    Q_OBJECT
public:
    static void attach(QWidget* column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

// A labelled input: the title (body 13 semibold), the input, and a hint (body 12, ink-soft)
// only when one is given.
class Field : public QWidget {
    Q_OBJECT
public:
    Field(const QString& title, std::optional<QString> hint, QWidget* content,
          QWidget* parent = nullptr);
};

// A numbered instruction: a number in an ivory circle, sitting level with the first line of
// the title (body 14.5 medium, wrapped), and an optional hint.
class Numbered : public QWidget {
    Q_OBJECT
public:
    Numbered(int n, const QString& title, std::optional<QString> hint, QWidget* parent = nullptr);
    static constexpr int badge = 24;
};

// A stage of the wait for the key, marked done, waiting or open.
class Milestone : public QWidget {
    Q_OBJECT
public:
    enum class Mark { done, waiting, open };
    Milestone(Mark mark, const QString& title, std::optional<QString> hint,
              QWidget* parent = nullptr);
    // The text on the marker: "✓", "…", or "3" for an open stage whatever its title.
    QString markText() const;

private:
    Mark mark_;
};

// One header line of the request mail: the label in a 60 wide slot, the value selectable.
class MailLine : public QWidget {
    Q_OBJECT
public:
    MailLine(const QString& label, const QString& value, QWidget* parent = nullptr);
};

// A printer to choose: radio mark, printer symbol and the queue's name on one line (cut short
// when it runs out of room). The whole rounded row is clickable.
class PrinterRow : public QAbstractButton {
    Q_OBJECT
public:
    PrinterRow(const QString& name, bool selected, std::function<void()> action,
               QWidget* parent = nullptr);
    QString name() const { return text(); }
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    bool hot() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool selected_;
    Hover* hover_;
};

// A label and value line of the done step's summary.
class Summary : public QWidget {
    Q_OBJECT
public:
    Summary(const QString& label, const QString& value, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const { return value_->text(); }

private:
    QLabel* value_;
};

// Draws a step or stage marker: a circle with fill, an optional ring inside its edge (solid
// or dashed 3 on, 2 off) and a centred mark.
struct MarkerLook {
    QColor fill = Qt::transparent;
    std::optional<QColor> ring;
    bool dashed = false;
    qreal ringWidth = 1.5;
    QString mark;
    QColor markColor;
    QFont font;
};
void paintMarker(QPainter& painter, const QRectF& box, const MarkerLook& look);
