#pragma once

#include <QObject>
#include <memory>

// Owns a reply or a job a coroutine waits on. Deleted later, never at once: the object may be
// emitting the very signal that resumed the coroutine.
struct LaterDelete {
    void operator()(QObject* object) const { object->deleteLater(); }
};

template <typename T> using LaterDeleted = std::unique_ptr<T, LaterDelete>;
