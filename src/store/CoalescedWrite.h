#pragma once

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class DataFiles;

// One data file rewritten off the main thread, for a file that changes with every keystroke.
// Each save hands over how to make the file's newest content; a worker thread makes it and
// writes it through DataFiles, which keeps aside a file changed on disk. Saves that arrive
// while a write runs are merged, so only the latest content is written. Nothing handed over
// is lost: wait() returns once it is all on disk, and the destructor writes what is pending.
class CoalescedWrite {
public:
    // `written` runs on the worker after each write, well or not (DataFiles::lastError tells).
    CoalescedWrite(DataFiles& files, QString name, std::function<void()> written = {});
    ~CoalescedWrite();
    CoalescedWrite(const CoalescedWrite&) = delete;
    CoalescedWrite& operator=(const CoalescedWrite&) = delete;

    // `content` runs on the worker: it must only read what it holds.
    void save(std::function<QByteArray()> content);
    // Blocks until nothing is pending or being written; whether the last write succeeded.
    bool wait();

private:
    void run();

    DataFiles& files_;
    const QString name_;
    const std::function<void()> written_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::function<QByteArray()> pending_;
    bool writing_ = false;
    bool stopping_ = false;
    bool lastWritten_ = true;
    std::thread worker_;
};
