#pragma once

#include <QString>
#include <exception>

// The one error of the application: it carries a German message for the seller, and
// wherever an error is shown, an AppError shows exactly that message.
struct AppError : std::exception {
    explicit AppError(QString message)
        : message(std::move(message))
        , utf8(this->message.toUtf8()) {}

    const char* what() const noexcept override { return utf8.constData(); }

    QString message;

private:
    QByteArray utf8;
};

// A request the service answered with a failing HTTP status; the message is the German one.
// The answer's body stays with it: a failing status may still say what the service did.
struct HttpStatusError : AppError {
    HttpStatusError(int status, QString message, QByteArray body = {})
        : AppError(std::move(message))
        , status(status)
        , body(std::move(body)) {}

    int status;
    QByteArray body;
};
