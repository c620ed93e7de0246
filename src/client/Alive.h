#pragma once

#include <QObject>
#include <QPointer>

// Whether the object a coroutine member runs on still exists. The object may be deleted while
// the coroutine waits, and the coroutine frame lives on; so the coroutine takes one before its
// first co_await and checks it after each one, before it touches a member:
//
//     const Alive alive(this);
//     const BBOrder answer = co_await api_->order(id, creds_);
//     if (!alive) co_return std::nullopt;
//
// A widget that only awaits a store task and shows its result uses QCoro::connect with itself
// as context instead. Lives on the object's thread.
class Alive {
public:
    explicit Alive(const QObject* object) : object_(object) {}

    explicit operator bool() const { return !object_.isNull(); }

private:
    QPointer<const QObject> object_;
};
