#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

class QNetworkAccessManager;

// A failed upload, with a description for the log.
struct CrashUploadError : std::exception {
    explicit CrashUploadError(QString description)
        : description(std::move(description))
        , utf8(this->description.toUtf8()) {}
    const char* what() const noexcept override { return utf8.constData(); }
    QString description;

private:
    QByteArray utf8;
};

// The client of the maker's crash-report endpoint: one POST of a digest to <base>/v1/crash
// with the access token as Bearer. Only https is used (http only to a loopback host, for
// tests); certificates are verified and no redirect is ever followed, so the token goes to
// no other host. Only status 200 is success; the answer's body is never read.
class CrashUploadClient {
public:
    CrashUploadClient(std::optional<QUrl> baseUrl, QNetworkAccessManager* network);

    // Throws CrashUploadError.
    QCoro::Task<void> crash(QString token, QByteArray body);

    static bool isAllowed(const QUrl& url);

private:
    std::optional<QUrl> baseUrl;
    QNetworkAccessManager* network;
};
