#pragma once

#include <QFuture>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace test_support {

// Holds a store's disk thread as a stalled disk would: every write asked for after it waits
// until release() (or the end of the object).
class HeldDisk {
public:
    explicit HeldDisk(QThreadPool& disk)
        : held_(QtConcurrent::run(&disk, [this] { free_.acquire(); })) {}
    ~HeldDisk() {
        release();
        held_.waitForFinished();
    }
    HeldDisk(const HeldDisk&) = delete;
    HeldDisk& operator=(const HeldDisk&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        free_.release();
    }

private:
    QSemaphore free_;
    bool released_ = false;
    QFuture<void> held_;
};

} // namespace test_support
