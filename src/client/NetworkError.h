#pragma once

#include <QNetworkReply>
#include <QString>
#include <exception>

// A transfer that failed below HTTP (no connection, lost connection, time-out, TLS failure,
// a redirect to another host). Requests that change data in Billbee pass it on as it is; its
// description is the network stack's own text.
struct NetworkError : std::exception {
    NetworkError(QNetworkReply::NetworkError code, QString description)
        : code(code)
        , description(std::move(description))
        , utf8(this->description.toUtf8()) {}

    const char* what() const noexcept override { return utf8.constData(); }

    QNetworkReply::NetworkError code;
    QString description;

private:
    QByteArray utf8;
};
