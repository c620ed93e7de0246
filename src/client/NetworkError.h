#pragma once

#include <QNetworkReply>
#include <QString>
#include <exception>

// A transfer that failed below HTTP (no connection, lost connection, time-out, TLS failure,
// a redirect to another host). Requests that change data in Billbee pass it on as it is; its
// description is the network stack's own text.
struct NetworkError : std::exception {
    NetworkError(QNetworkReply::NetworkError code, QString description, bool neverSent = false)
        : code(code)
        , description(std::move(description))
        , neverSent(neverSent)
        , utf8(this->description.toUtf8()) {}

    const char* what() const noexcept override { return utf8.constData(); }

    QNetworkReply::NetworkError code;
    QString description;
    // No connection was made (refused, name not found, no route): not a byte of the request
    // left the machine, so the service cannot have acted on it.
    bool neverSent;

private:
    QByteArray utf8;
};
