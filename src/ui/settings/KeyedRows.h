#pragma once

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

// The first control of a row that Tab reaches; null when it has none.
inline QWidget* firstTabStop(QWidget* row) {
    for (QWidget* next = row->nextInFocusChain(); next && row->isAncestorOf(next);
         next = next->nextInFocusChain())
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(row) && next->isEnabled())
            return next;
    return nullptr;
}

// One row widget per key in a column, in the order of the keys: rows whose key went away are
// removed, new keys get a row from `make`, and a row moves only when its place changed. Rows
// that stay are the same widgets, so a field being typed in keeps its focus and cursor. When
// the row that held the focus goes (its delete button was pressed from the keyboard), the
// focus goes to the row that takes its place, or to the one above the gap, or, with no row
// left, to `whenEmpty` when given.
template <class Row, class Make>
void placeKeyedRows(QVBoxLayout* column, QHash<QString, Row*>& rows, const QStringList& keys,
                    Make make, QWidget* whenEmpty = nullptr) {
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    int focusedPlace = -1;
    for (auto it = rows.begin(); it != rows.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.value()->isAncestorOf(QApplication::focusWidget()))
            focusedPlace = column->indexOf(it.value());
        it.value()->hide();
        it.value()->deleteLater();
        it = rows.erase(it);
    }
    for (int i = 0; i < keys.size(); ++i) {
        Row* row = rows.value(keys[i]);
        if (!row) {
            row = make(keys[i]);
            rows.insert(keys[i], row);
        }
        QLayoutItem* there = column->itemAt(i);
        if (!there || there->widget() != row) {
            column->removeWidget(row);
            column->insertWidget(i, row);
        }
    }
    if (focusedPlace < 0) return;
    for (qsizetype i = std::min<qsizetype>(focusedPlace, keys.size() - 1); i >= 0; --i) {
        if (QWidget* stop = firstTabStop(rows.value(keys[i]))) {
            stop->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (whenEmpty) whenEmpty->setFocus(Qt::TabFocusReason);
}
