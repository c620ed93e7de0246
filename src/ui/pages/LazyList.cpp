#include "ui/pages/LazyList.h"

#include "ui/theme/Brand.h"

#include <QEvent>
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
    const int width = viewport()->width();
    if (width != width_) {
        // Heights measured at another width are only guesses now; they stay as estimates.
        width_ = width;
        measured_.clear();
    }
    const int page = viewport()->height();
    int offset = verticalScrollBar()->value();
    int slot = 0;
    for (int pass = 0; pass < 2; ++pass) {
        slot = 0;
        for (int i = firstIndexAt(offset); i < count_ && rowTop(i) < offset + page; ++i) {
            if (slot == pool_.size()) {
                pool_.append(source_.make(viewport()));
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
        // A list that got shorter than the place scrolled to moves up; lay out once more.
        if (verticalScrollBar()->value() == offset) break;
        offset = verticalScrollBar()->value();
    }
    for (int idle = slot; idle < pool_.size(); ++idle) {
        pool_[idle]->hide();
        shown_[idle] = -1;
    }
    viewport()->update();
    laying_ = false;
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
