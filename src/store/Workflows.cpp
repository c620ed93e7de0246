#include "store/Workflows.h"

#include "client/Alive.h"

#include <QCoreApplication>
#include <utility>

// Suspends a waiter until the line moves on or the turns go.
struct SerialTurns::Advance {
    SerialTurns* turns;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) { turns->waiting_.push_back(waiter); }
    void await_resume() const noexcept {}
};

SerialTurns::Turn::~Turn() {
    if (turns_) turns_->finish(ticket_);
}

SerialTurns::~SerialTurns() {
    // The store closes while a print or a settling waits in line: each waiter ends on its own.
    wake();
}

QCoro::Task<void> SerialTurns::waitFor(int ticket) {
    const Alive alive(this);
    while (alive && ticket != serving_)
        co_await Advance{this};
}

QCoro::Task<std::unique_ptr<SerialTurns::Turn>> SerialTurns::takeTurn() {
    const Alive alive(this);
    const int ticket = take();
    co_await waitFor(ticket);
    co_return std::make_unique<Turn>(alive ? this : nullptr, ticket);
}

void SerialTurns::finish(int ticket) {
    if (ticket != serving_) return;
    ++serving_;
    emit advanced();
    wake();
}

void SerialTurns::wake() {
    QCoreApplication* const app = QCoreApplication::instance();
    if (!app) return;
    for (const std::coroutine_handle<> waiter : std::exchange(waiting_, {}))
        QMetaObject::invokeMethod(
            app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}
