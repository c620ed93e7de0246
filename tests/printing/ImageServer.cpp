/*
 * Serves fixed answers from an httplib server on its own thread, so that download code can be
 * tried against slow, missing, wrong and endless bodies. Requests are counted by path before
 * routing, and the handlers bracket their work with enter and leave to record the peak. The flag
 * stopping_ is shared with the slow handlers so that they end early when the object is destroyed.
 */
#include "ImageServer.h"

#include <QBuffer>
#include <QImage>
#include <chrono>
#include <httplib.h>

namespace {

std::string pngBytes() {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

} // namespace

ImageServer::ImageServer() : server_(std::make_unique<httplib::Server>()) {
    const std::string png = pngBytes();
    server_->Get(R"(/png/(.+))",
                 [this, png](const httplib::Request& request, httplib::Response& response) {
                     enter();
                     // Up to 30 pauses of 10 ms, about 0.3 seconds.
                     for (int i = 0; i < 30 && !stopping_; ++i)
                         std::this_thread::sleep_for(std::chrono::milliseconds(10));
                     response.set_content(png, "image/png");
                     (void)request;
                     leave();
                 });
    server_->Get("/missing", [this](const httplib::Request&, httplib::Response& response) {
        enter();
        response.status = 404;
        response.set_content("not here", "text/plain");
        leave();
    });
    server_->Get("/text", [this](const httplib::Request&, httplib::Response& response) {
        enter();
        // Declared as PNG on purpose: the content type gives no hint, so a client has to look at
        // the bytes.
        response.set_content("kein Bild", "image/png");
        leave();
    });
    server_->Get("/huge", [this](const httplib::Request&, httplib::Response& response) {
        enter();
        response.set_chunked_content_provider("image/png", [this](size_t, httplib::DataSink& sink) {
            static const std::string block(1 << 20, 'x');
            if (stopping_ || !sink.write(block.data(), block.size())) return false;
            hugeSent_ += qint64(block.size());
            return true;
        });
        leave();
    });
    server_->Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
        enter();
        for (int i = 0; i < 1000 && !stopping_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.set_content(pngBytes(), "image/png");
        leave();
    });
    server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard guard(lock_);
        ++requests_[request.path];
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Bound before the thread starts, so port_ is set by the time url() can be called.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ImageServer::~ImageServer() {
    // Must come first: join() waits for the listening thread, which in turn waits for handlers
    // still in their pause loops.
    stopping_ = true;
    server_->stop();
    thread_.join();
}

QString ImageServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

int ImageServer::requests(const std::string& path) {
    std::lock_guard guard(lock_);
    return requests_[path];
}

void ImageServer::enter() {
    const int now = ++running_;
    int most = most_.load();
    // A failed exchange reloads most. With now 3 and most 2, if another thread stores 4 meanwhile,
    // the loop sees 4 and ends without lowering the peak.
    while (now > most && !most_.compare_exchange_weak(most, now)) {
    }
}

void ImageServer::leave() {
    --running_;
}
