#include "ui/pages/LazyList.h"

#include "ui/theme/Brand.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

LazyList::LazyList(Source source, QWidget* parent)
    : QAbstractScrollArea(parent)
    , source_(std::move(source)) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Brand::page);
    palette.setColor(QPalette::Base, Brand::page);
    viewport()->setPalette(palette);
    verticalScrollBar()->setSingleStep(40);
}

void LazyList::setUniformHeight(int height) {
    uniform_ = height;
    reset(count_);
}

void LazyList::reset(int count) {
    count_ = count;
    if (uniform_ > 0) {
        heights_.clear();
        tops_.clear();
    } else {
        heights_.resize(count_);
        for (int i = 0; i < count_; ++i) {
            const auto known = measured_.constFind(source_.key(i));
            heights_[i] = known != measured_.cend() ? *known : source_.estimate(i);
        }
        tops_.resize(count_);
        rebuildTops(0);
    }
    updateRange();
    layoutRows();
}

int LazyList::heightAt(int index) const {
    return uniform_ > 0 ? uniform_ : heights_[index];
}

int LazyList::rowTop(int index) const {
    if (uniform_ > 0) return index * (uniform_ + separator);
    return tops_[index];
}

int LazyList::contentHeight() const {
    if (count_ == 0) return 0;
    return rowTop(count_ - 1) + heightAt(count_ - 1);
}

void LazyList::rebuildTops(int from) {
    for (int i = std::max(from, 0); i < count_; ++i) {
        tops_[i] = i == 0 ? 0 : tops_[i - 1] + heights_[i - 1] + separator;
    }
}

int LazyList::firstIndexAt(int y) const {
    if (count_ == 0) return 0;
    if (uniform_ > 0) return std::clamp(y / (uniform_ + separator), 0, count_ - 1);
    // The last row whose top is at or above y.
    const auto after = std::upper_bound(tops_.begin(), tops_.end(), y);
    return std::max(0, int(after - tops_.begin()) - 1);
}

void LazyList::updateRange() {
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - page));
}

void LazyList::layoutRows() {
    if (laying_) return;
    laying_ = true;
    const FocusPlace focused = focusPlace();
    const int width = viewport()->width();
    if (width != width_) {
        // Heights measured at another width are only guesses now; they stay as estimates.
        width_ = width;
        measured_.clear();
    }
    const int page = viewport()->height();
    int offset = verticalScrollBar()->value();
    int slot = 0;
    // Rows measured anew change the length of the list, and a list that got shorter than the
    // place scrolled to moves up: then the rows are laid out again at the new place, until
    // it holds. Each further pass measures at least one row never measured before, so this
    // ends; the rows are never left where the scroll value no longer says.
    for (int pass = 0; pass <= count_; ++pass) {
        slot = 0;
        for (int i = firstIndexAt(offset); i < count_ && rowTop(i) < offset + page; ++i) {
            if (slot == pool_.size()) {
                QWidget* made = source_.make(viewport());
                // Its controls tell the list of the focus coming in and of the scrolling keys.
                for (QWidget* part : made->findChildren<QWidget*>())
                    part->installEventFilter(this);
                pool_.append(made);
                shown_.append(-1);
            }
            QWidget* row = pool_[slot];
            source_.bind(row, i);
            shown_[slot] = i;
            // Shown before measuring: a layout leaves out children that are not shown. Sizes
            // that changed while the row was not shown reached no layout: it starts anew.
            row->show();
            if (row->layout()) row->layout()->invalidate();
            int height = uniform_;
            if (uniform_ <= 0) {
                height = row->hasHeightForWidth() ? row->heightForWidth(width)
                                                  : row->sizeHint().height();
                measured_.insert(source_.key(i), height);
                if (height != heights_[i]) {
                    heights_[i] = height;
                    rebuildTops(i + 1);
                }
            }
            row->setGeometry(0, rowTop(i) - offset, width, height);
            ++slot;
        }
        updateRange();
        if (verticalScrollBar()->value() == offset) break;
        offset = verticalScrollBar()->value();
    }
    for (int idle = slot; idle < pool_.size(); ++idle) {
        pool_[idle]->hide();
        shown_[idle] = -1;
    }
    viewport()->update();
    laying_ = false;
    if (focused.index >= 0) keepFocus(focused);
}

QList<QWidget*> LazyList::visibleRows() const {
    QList<QWidget*> rows;
    for (int slot = 0; slot < pool_.size(); ++slot) {
        if (shown_[slot] >= 0) rows.append(pool_[slot]);
    }
    return rows;
}

int LazyList::indexOf(const QWidget* row) const {
    const int slot = pool_.indexOf(const_cast<QWidget*>(row));
    return slot < 0 ? -1 : shown_[slot];
}

void LazyList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    layoutRows();
}

void LazyList::scrollContentsBy(int, int) {
    layoutRows();
}

bool LazyList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Show) {
        layoutRows();
    } else if (event->type() == QEvent::Paint) {
        QPainter painter(viewport());
        const int offset = verticalScrollBar()->value();
        for (int slot = 0; slot < pool_.size(); ++slot) {
            const int index = shown_[slot];
            if (index > 0) {
                painter.fillRect(0, rowTop(index) - separator - offset, viewport()->width(),
                                 separator, Brand::line);
            }
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

int LazyList::slotOf(const QWidget* widget) const {
    for (int slot = 0; widget && slot < pool_.size(); ++slot)
        if (pool_[slot] == widget || pool_[slot]->isAncestorOf(widget)) return slot;
    return -1;
}

int LazyList::slotShowing(int index) const {
    return int(shown_.indexOf(index));
}

QList<QWidget*> LazyList::stopsOf(QWidget* row) {
    QList<QWidget*> stops;
    for (QWidget* part : row->findChildren<QWidget*>())
        if ((part->focusPolicy() & Qt::TabFocus) && part->isVisibleTo(row) && part->isEnabled())
            stops.append(part);
    // A row reads as one line, from left to right.
    std::stable_sort(stops.begin(), stops.end(), [row](const QWidget* a, const QWidget* b) {
        return a->mapTo(row, QPoint()).x() < b->mapTo(row, QPoint()).x();
    });
    return stops;
}

LazyList::FocusPlace LazyList::focusPlace() const {
    QWidget* focus = window()->focusWidget();
    const int slot = slotOf(focus);
    if (slot < 0 || shown_[slot] < 0) return {};
    return {shown_[slot], std::max<qsizetype>(0, stopsOf(pool_[slot]).indexOf(focus))};
}

void LazyList::keepFocus(FocusPlace place) {
    const int offset = verticalScrollBar()->value();
    const int page = viewport()->height();
    const auto inView = [&](int index) {
        return slotShowing(index) >= 0 && rowTop(index) >= offset &&
               rowTop(index) + heightAt(index) <= offset + page;
    };
    int index = place.index;
    if (!inView(index)) {
        // The nearest entry wholly in view; a row taller than the list counts when shown.
        QList<int> candidates;
        for (const int shown : std::as_const(shown_))
            if (shown >= 0 && inView(shown)) candidates.append(shown);
        if (candidates.isEmpty())
            for (const int shown : std::as_const(shown_))
                if (shown >= 0) candidates.append(shown);
        if (candidates.isEmpty()) return;
        std::sort(candidates.begin(), candidates.end());
        index = index < candidates.first() ? candidates.first() : candidates.last();
    }
    const QList<QWidget*> stops = stopsOf(pool_[slotShowing(index)]);
    if (stops.isEmpty()) return;
    QWidget* stop = stops[std::min(place.stop, stops.size() - 1)];
    if (stop != window()->focusWidget()) setFocusTo(stop, Qt::OtherFocusReason);
}

void LazyList::ensureVisible(int index) {
    // Twice: a row measured as it comes into view may be taller than its estimate.
    for (int pass = 0; pass < 2; ++pass) {
        const int top = rowTop(index);
        const int bottom = top + heightAt(index);
        const int offset = verticalScrollBar()->value();
        const int page = viewport()->height();
        if (top < offset)
            verticalScrollBar()->setValue(top);
        else if (bottom > offset + page)
            verticalScrollBar()->setValue(std::min(top, bottom - page));
        layoutRows();
    }
}

void LazyList::jumpToEnd() {
    // The end is where the rows measured there say, not where their estimates put it: the
    // rows of each place tried are measured before the next try, and only the last place
    // reached is the one shown.
    for (int tries = 0; tries <= count_; ++tries) {
        QScrollBar* bar = verticalScrollBar();
        if (bar->value() == bar->maximum() && tries > 0) break;
        const int before = contentHeight();
        bar->setValue(bar->maximum());
        layoutRows();
        if (contentHeight() == before) break;
    }
}

bool LazyList::focusEntry(int index, bool next) {
    for (int i = index; i >= 0 && i < count_; i += next ? 1 : -1) {
        ensureVisible(i);
        const int slot = slotShowing(i);
        if (slot < 0) continue;
        const QList<QWidget*> stops = stopsOf(pool_[slot]);
        if (stops.isEmpty()) continue;
        setFocusTo(next ? stops.first() : stops.last(),
                   next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool LazyList::focusOutside(bool next) {
    // The list's own place in the window's focus chain, past the rows that hang below it.
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() ||
            !w->isEnabled())
            continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void LazyList::setFocusTo(QWidget* widget, Qt::FocusReason reason) {
    steering_ = true;
    widget->setFocus(reason);
    steering_ = false;
}

bool LazyList::focusNextPrevChild(bool next) {
    QWidget* focus = window()->focusWidget();
    const int slot = slotOf(focus);
    if (slot < 0 || shown_[slot] < 0) return QAbstractScrollArea::focusNextPrevChild(next);
    const QList<QWidget*> stops = stopsOf(pool_[slot]);
    const qsizetype at = stops.indexOf(focus) + (next ? 1 : -1);
    if (at >= 0 && at < stops.size()) {
        setFocusTo(stops[at], next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (focusEntry(shown_[slot] + (next ? 1 : -1), next)) return true;
    return focusOutside(next);
}

bool LazyList::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() == QEvent::FocusIn && !steering_) {
        // Tab from outside reaches whichever pooled row comes next in the window's chain: the
        // first row in view takes it, or the last one for Shift+Tab.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            const bool next = reason == Qt::TabFocusReason;
            const int offset = verticalScrollBar()->value();
            int from = firstIndexAt(offset);
            if (rowTop(from) < offset && from + 1 < count_) ++from;
            if (!next) {
                from = firstIndexAt(offset + viewport()->height() - 1);
                if (rowTop(from) + heightAt(from) > offset + viewport()->height() && from > 0)
                    --from;
            }
            if (count_ > 0) focusEntry(from, next);
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
        switch (key->key()) {
        case Qt::Key_Up:
            action = QAbstractSlider::SliderSingleStepSub;
            break;
        case Qt::Key_Down:
            action = QAbstractSlider::SliderSingleStepAdd;
            break;
        case Qt::Key_PageUp:
            action = QAbstractSlider::SliderPageStepSub;
            break;
        case Qt::Key_PageDown:
            action = QAbstractSlider::SliderPageStepAdd;
            break;
        case Qt::Key_Home:
            action = QAbstractSlider::SliderToMinimum;
            break;
        case Qt::Key_End:
            jumpToEnd();
            return true;
        default:
            return false;
        }
        verticalScrollBar()->triggerAction(action);
        return true;
    }
    return false;
}
