#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

// One row widget per key in a column, in the order of the keys: rows whose key went away are
// removed, new keys get a row from `make`, and a row moves only when its place changed. Rows
// that stay are the same widgets, so a field being typed in keeps its focus and cursor.
template <class Row, class Make>
void placeKeyedRows(QVBoxLayout* column, QHash<QString, Row*>& rows, const QStringList& keys,
                    Make make) {
    const QSet<QString> wanted(keys.cbegin(), keys.cend());
    for (auto it = rows.begin(); it != rows.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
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
}
