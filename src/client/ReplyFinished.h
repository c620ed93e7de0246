#pragma once

#include <QMetaObject>
#include <QNetworkReply>
#include <QObject>
#include <coroutine>

// Waits for a reply's finished() and resumes the coroutine right inside that signal, once.
// QCoro's own awaiter of a reply stays connected after it has resumed: a reply that says
// finished() twice (at an abort, and again when its transfer's end arrives from the network
// thread) would resume a coroutine that has ended, and jump through its freed frame.
class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply* reply) : reply_(reply) {}
    ~ReplyFinished() { QObject::disconnect(connection_); }

    bool await_ready() const { return reply_->isFinished(); }
    void await_suspend(std::coroutine_handle<> coroutine) {
        connection_ = QObject::connect(reply_, &QNetworkReply::finished, reply_, [this, coroutine] {
            // Nothing of this awaiter is touched after the resume, which may end the frame.
            QObject::disconnect(connection_);
            coroutine.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    QNetworkReply* reply_;
    QMetaObject::Connection connection_;
};
