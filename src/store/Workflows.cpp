#include "store/Workflows.h"

#include "client/Alive.h"

#include <QCoroSignal>

SerialTurns::Turn::~Turn() {
    if (turns_) turns_->finish(ticket_);
}

QCoro::Task<void> SerialTurns::waitFor(int ticket) {
    const Alive alive(this);
    while (alive && ticket != serving_)
        co_await qCoro(this, &SerialTurns::advanced);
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
}
