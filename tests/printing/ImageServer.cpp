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

ImageServer::ImageServer() : m_server(std::make_unique<httplib::Server>()) {
    const std::string png = pngBytes();
    m_server->Get(R"(/png/(.+))",
                  [this, png](const httplib::Request& request, httplib::Response& response) {
                      enter();
                      for (int i = 0; i < 30 && !m_stopping; ++i)
                          std::this_thread::sleep_for(std::chrono::milliseconds(10));
                      response.set_content(png, "image/png");
                      (void)request;
                      leave();
                  });
    m_server->Get("/missing", [this](const httplib::Request&, httplib::Response& response) {
        enter();
        response.status = 404;
        response.set_content("not here", "text/plain");
        leave();
    });
    m_server->Get("/text", [this](const httplib::Request&, httplib::Response& response) {
        enter();
        response.set_content("kein Bild", "image/png");
        leave();
    });
    m_server->Get("/huge", [this](const httplib::Request&, httplib::Response& response) {
        enter();
        response.set_chunked_content_provider("image/png", [this](size_t, httplib::DataSink& sink) {
            static const std::string block(1 << 20, 'x');
            return !m_stopping && sink.write(block.data(), block.size());
        });
        leave();
    });
    m_server->Get("/stall", [this](const httplib::Request&, httplib::Response& response) {
        enter();
        for (int i = 0; i < 1000 && !m_stopping; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        response.set_content(pngBytes(), "image/png");
        leave();
    });
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard guard(m_lock);
        ++m_requests[request.path];
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only reaches a server that is already listening.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ImageServer::~ImageServer() {
    m_stopping = true;
    m_server->stop();
    m_thread.join();
}

QString ImageServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

int ImageServer::requests(const std::string& path) {
    std::lock_guard guard(m_lock);
    return m_requests[path];
}

void ImageServer::enter() {
    const int now = ++m_running;
    int most = m_most.load();
    while (now > most && !m_most.compare_exchange_weak(most, now)) {
    }
}

void ImageServer::leave() {
    --m_running;
}
