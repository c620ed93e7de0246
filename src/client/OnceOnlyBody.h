#pragma once

#include <QByteArray>
#include <QIODevice>

// A request body that can be read once and never rewound. Qt's HTTP layer sends a request
// again on a new connection when the old one closes before any answer came; it has to rewind
// the body for that, and when it cannot, it ends the request with ContentReSendError instead.
// Every request of the client leaves the machine at most once (a label purchase above all):
// each takes its body from here (a GET an empty one), with its length given in the headers
// and buffering switched off, so that Qt neither copies the body into a buffer of its own nor
// rewinds it.
class OnceOnlyBody : public QIODevice {
public:
    explicit OnceOnlyBody(QByteArray bytes, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 read_ = 0;
};
