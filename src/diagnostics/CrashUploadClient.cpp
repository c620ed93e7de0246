#include "diagnostics/CrashUploadClient.h"

#include "client/LaterDelete.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace {

constexpr int timeoutMs = 60'000;

} // namespace

CrashUploadClient::CrashUploadClient(std::optional<QUrl> baseUrl, QNetworkAccessManager* network)
    : baseUrl(std::move(baseUrl))
    , network(network) {
}

bool CrashUploadClient::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return true;
    const QString host = url.host().toLower();
    return scheme == u"http" && (host == u"localhost" || host == u"127.0.0.1");
}

QCoro::Task<void> CrashUploadClient::crash(QString token, QByteArray body) {
    if (!baseUrl || !isAllowed(*baseUrl))
        throw CrashUploadError(QStringLiteral("Nicht unterstützte Adresse des Absturzdienstes"));
    QUrl url = *baseUrl;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + QStringLiteral("/v1/crash"));

    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());

    const LaterDeleted<QNetworkReply> reply(network->post(request, body));
    co_await qCoro(reply.get()).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status also sets an error; only a failure without any status is the
    // transport's.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        throw CrashUploadError(reply->errorString());
    if (status != 200)
        throw CrashUploadError(QStringLiteral("Unerwartete Antwort des Absturzdienstes (Status ") +
                               QString::number(status) + u')');
}
