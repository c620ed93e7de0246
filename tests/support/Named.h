#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <stdexcept>

// Finds a view's parts the way a seller meets them: by their object name below a root widget.
// A missing name throws, so the test stops with a message that names what it looked for
// instead of crashing on a null pointer.
namespace test_support {

template <typename T = QWidget> T* named(const QObject* root, const QString& name) {
    if (root == nullptr)
        throw std::runtime_error("no widget to look for \"" + name.toStdString() + "\" in");
    T* found = root->findChild<T*>(name);
    if (found == nullptr)
        throw std::runtime_error("no child named \"" + name.toStdString() +
                                 "\" of the wanted type below \"" +
                                 root->objectName().toStdString() + "\"");
    return found;
}

// Whether a part of that name exists below the root (for parts that come and go).
template <typename T = QObject> bool hasNamed(const QObject* root, const QString& name) {
    return root != nullptr && root->findChild<T*>(name) != nullptr;
}

// Every part of that name below the root, in the order they were made.
template <typename T = QWidget> QList<T*> allNamed(const QObject* root, const QString& name) {
    return root == nullptr ? QList<T*>{} : root->findChildren<T*>(name);
}

} // namespace test_support
