/*
 * Writes one named file on a worker thread that lives as long as the object. save() replaces
 * content still pending, so of several calls during a running write only the last is written.
 * mutex_ guards the flags and pending_, which run() empties before it writes.
 */
#include "store/CoalescedWrite.h"

#include "store/DataFiles.h"
#include "store/Log.h"

CoalescedWrite::CoalescedWrite(DataFiles& files, QString name, std::function<void()> written)
    : files_(files)
    , name_(std::move(name))
    , written_(std::move(written))
    , worker_([this] { run(); }) {
}

CoalescedWrite::~CoalescedWrite() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void CoalescedWrite::save(std::function<QByteArray()> content) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(content);
    }
    wake_.notify_one();
}

bool CoalescedWrite::wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !writing_; });
    return lastWritten_;
}

void CoalescedWrite::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        // Stopping writes what is still pending first.
        if (!pending_) return;
        const std::function<QByteArray()> content = std::exchange(pending_, nullptr);
        writing_ = true;
        // Unlocked so that save() need not wait for the disk; writing_ holds wait() back
        // meanwhile.
        lock.unlock();
        bool written = false;
        try {
            written = files_.write(name_, content());
        } catch (const std::exception& error) {
            log(QStringLiteral("Datei %1 nicht gesichert: ").arg(name_) +
                QString::fromLocal8Bit(error.what()));
        }
        // Runs on the worker thread after failed writes too, with writing_ still true: calling
        // wait() from it would never return.
        if (written_) written_();
        lock.lock();
        writing_ = false;
        lastWritten_ = written;
        if (!pending_) idle_.notify_all();
    }
}
