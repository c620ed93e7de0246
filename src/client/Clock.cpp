#include "client/Clock.h"

#include <QCoroSignal>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

Clock::Clock(double speed) : origin(std::chrono::steady_clock::now()), speed_(speed) {
}

std::shared_ptr<Clock> Clock::standard() {
    static const auto clock = std::make_shared<Clock>(1.0);
    return clock;
}

double Clock::now() const {
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - origin;
    return real.count() * speed_;
}

QCoro::Task<void> Clock::sleep(double seconds, CancelToken token) const {
    if (token.isCancelled()) throw Cancelled();
    if (!(seconds > 0)) co_return;
    // Rounded up, so that a sleep never ends before the slot it waits for.
    const double realMs = std::ceil(seconds * 1000.0 / speed_);
    // Either the timer or the token wakes the sleeper, through one signal of its own (awaiting
    // QTimer::timeout directly trips over its private-signal argument).
    CancelNotifier wake;
    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early, which would start a request before its slot.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(int(std::min(realMs, double(std::numeric_limits<int>::max()))));
    QObject::connect(&timer, &QTimer::timeout, &wake, &CancelNotifier::cancel);
    QObject::connect(token.notifier(), &CancelNotifier::cancelled, &wake, &CancelNotifier::cancel);
    timer.start();
    co_await qCoro(&wake, &CancelNotifier::cancelled);
    if (token.isCancelled()) throw Cancelled();
}
