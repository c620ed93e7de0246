#pragma once

#include "support/Named.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <algorithm>

// The packing table's parts as a seller sees them, found by object name below a root.
namespace table {

// The text of the label named `name` below `root`.
inline QString text(const QWidget* root, const QString& name) {
    return test_support::named<QLabel>(root, name)->text();
}

// Whether the part named `name` below `root` shows (it and its parents up to `root`).
inline bool shows(const QWidget* root, const QString& name) {
    return test_support::named(root, name)->isVisibleTo(root);
}

// The widgets of type T named `name` below `root` that show, from top to bottom (an empty
// name finds the unnamed ones).
template <class T = QWidget> QList<T*> shown(const QWidget* root, const QString& name) {
    QList<T*> all = root->findChildren<T*>();
    all.erase(
        std::remove_if(all.begin(), all.end(),
                       [&](T* w) { return w->objectName() != name || !w->isVisibleTo(root); }),
        all.end());
    std::sort(all.begin(), all.end(), [root](const T* a, const T* b) {
        return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
    });
    return all;
}

} // namespace table
