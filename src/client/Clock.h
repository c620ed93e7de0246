#pragma once

#include "client/Cancellation.h"

#include <QCoroTask>
#include <chrono>
#include <memory>

// The one clock that request pacing and retry waits read. It runs at real speed in the
// application; tests make one that runs faster, so a wait of 10 s on this clock costs a tenth
// of that in real time while the client's arithmetic stays in the service's own seconds.
class Clock {
public:
    // speed: clock seconds per real second (1 = real time).
    explicit Clock(double speed = 1.0);

    // The real-time clock that clients use unless they are given another.
    static std::shared_ptr<Clock> standard();

    // Seconds since this clock was made, in clock time. Safe to call from any thread.
    double now() const;
    double speed() const { return speed_; }

    // Suspends for the given clock seconds (nothing when not positive). A cancellation of the
    // token ends the sleep early and throws Cancelled.
    QCoro::Task<void> sleep(double seconds, CancelToken token) const;

private:
    std::chrono::steady_clock::time_point origin;
    double speed_;
};
