#include "store/Workflows.h"

#include <QCoroSignal>

SerialTurns::Turn::~Turn() {
    if (m_turns) m_turns->finish(m_ticket);
}

QCoro::Task<void> SerialTurns::waitFor(int ticket) {
    QPointer<SerialTurns> self(this);
    while (self && ticket != m_serving)
        co_await qCoro(this, &SerialTurns::advanced);
}

void SerialTurns::finish(int ticket) {
    if (ticket != m_serving) return;
    ++m_serving;
    emit advanced();
}
