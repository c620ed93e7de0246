#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// A small web server on loopback for the pack-list pictures. It answers
//   /png/<name>    a small PNG, after a short pause (so that downloads overlap)
//   /missing       404
//   /text          200 with a body that is no picture
//   /huge          200 with an endless body (counting what it sent)
//   /stall         200 that sends nothing for ten seconds
// and counts the requests per path and the most downloads it served at once.
class ImageServer {
public:
    ImageServer();
    ~ImageServer();

    QString url(const QString& path) const;
    int requests(const std::string& path);
    int mostAtOnce() const { return most_.load(); }
    // The bytes of the endless body that reached the connection so far.
    qint64 hugeBytesSent() const { return hugeSent_.load(); }

private:
    void enter();
    void leave();

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex lock_;
    std::map<std::string, int> requests_;
    std::atomic<int> running_{0};
    std::atomic<int> most_{0};
    std::atomic<qint64> hugeSent_{0};
    std::atomic<bool> stopping_{false};
};
