#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <functional>
#include <vector>

// A vertical list of widget rows that makes widgets only for the rows in view and binds them
// anew as the list scrolls, so a list of twenty thousand entries costs what one screenful
// costs. Rows are real widgets: their texts can be selected, their cells carry tooltips and
// links. Neighbouring rows are parted by a 1 px Brand::line; the first row has none above it.
// The scroll bar is never shown; the wheel and the keys scroll: with the focus on a row's
// control, the arrows and Page Up/Down scroll the list, and the focus stays on a row in view.
//
// The controls of the rows are Tab stops in the order the list reads: Tab goes through a
// row's controls, then on to the next entry's (scrolled into view), and from the last entry
// out of the list; coming in, Tab starts at the first row in view, Shift+Tab at the last.
//
// Rows may differ in height. A row is measured (its heightForWidth) whenever it is bound;
// rows never seen yet count with an estimate until they come into view. Heights measured
// are kept per row key until the width changes.
class LazyList : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Source {
        // Makes an empty row widget; the list owns it and reuses it for any index.
        std::function<QWidget*(QWidget* parent)> make;
        // Shows the entry at `index` in a row made by `make`; updates in place.
        std::function<void(QWidget* row, int index)> bind;
        // A stable key of the entry at `index` (its measured height is kept under it).
        std::function<qint64(int index)> key;
        // The height of the entry at `index` before it was measured.
        std::function<int(int index)> estimate;
    };

    explicit LazyList(Source source, QWidget* parent = nullptr);

    // The entries changed (count, order or content): rows in view are bound anew at once.
    void reset(int count);
    // Every row has this height: nothing is measured or estimated (0 turns it off).
    void setUniformHeight(int height);

    int count() const { return count_; }
    // The row widgets that show an entry now, top to bottom, and the index each shows.
    QList<QWidget*> visibleRows() const;
    int indexOf(const QWidget* row) const;
    // The top of an entry's row in list coordinates (for tests and scrolling).
    int rowTop(int index) const;
    int contentHeight() const;

    static constexpr int separator = 1;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the focus is among the rows: the entry and which of its row's controls.
    struct FocusPlace {
        int index = -1;
        qsizetype stop = 0;
    };
    // The pooled row that holds `widget`, or -1.
    int slotOf(const QWidget* widget) const;
    int slotShowing(int index) const;
    // The controls of a row that Tab reaches, from left to right.
    static QList<QWidget*> stopsOf(QWidget* row);
    FocusPlace focusPlace() const;
    // After the rows were bound anew: the focus on the same entry's control while it is in
    // view, else on the nearest entry in view.
    void keepFocus(FocusPlace place);
    // Scrolls so that the entry's whole row is in view (as much as fits).
    void ensureVisible(int index);
    // Scrolls to the last row, measuring the rows on the way before they are shown.
    void jumpToEnd();
    // Puts the focus on the first (or last) control of the entry, or of the next one on
    // that has any; false when none is left.
    bool focusEntry(int index, bool next);
    // Puts the focus on the window's next Tab stop outside the list.
    bool focusOutside(bool next);
    void setFocusTo(QWidget* widget, Qt::FocusReason reason);

    void rebuildTops(int from);
    void updateRange();
    void layoutRows();
    int heightAt(int index) const;
    int firstIndexAt(int y) const;

    Source source_;
    int count_ = 0;
    int uniform_ = 0;
    int width_ = -1;
    // Per index: the height used, and the top of the row (separators included).
    std::vector<int> heights_;
    std::vector<int> tops_;
    QHash<qint64, int> measured_;
    QList<QWidget*> pool_;
    QList<int> shown_; // index per pooled widget, -1 when idle
    bool laying_ = false;
    // The list moves the focus itself: what arrives then is no entry from outside.
    bool steering_ = false;
};
