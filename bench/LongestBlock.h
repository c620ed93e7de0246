#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

// The longest time the event loop is kept from its turns while this lives: a timer without
// interval notes every turn.
class LongestBlock {
public:
    LongestBlock() {
        clock_.start();
        tick_.setInterval(0);
        QObject::connect(&tick_, &QTimer::timeout, [this] { turn(); });
        tick_.start();
    }

    // A turn of the loop (also to be called after work done outside it); the time since the
    // last one, in nanoseconds.
    qint64 turn() {
        const qint64 now = clock_.nsecsElapsed();
        const qint64 gap = now - last_;
        longest_ = std::max(longest_, gap);
        last_ = now;
        return gap;
    }

    // Stops and gives the longest block in nanoseconds, the time since the last turn included.
    qint64 end() {
        tick_.stop();
        turn();
        return longest_;
    }

private:
    QElapsedTimer clock_;
    QTimer tick_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};
