#include "client/Alive.h"
#include "client/Billbee.h"
#include "client/ClientLog.h"
#include "client/LaterDelete.h"
#include "client/OnceOnlyBody.h"
#include "client/ReplyFinished.h"
#include "client/WriteNetworkError.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The shortest text that reads back to the same value, always with a fractional part.
QString secondsText(double seconds) {
    QString text = QString::number(seconds, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

} // namespace

Billbee::Billbee(BillbeeSettings settings, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent)
    , settings_(std::move(settings))
    , clock(clock ? std::move(clock) : Clock::standard())
    , network(new QNetworkAccessManager(this)) {
    // Nothing of a session outlives the process: no disk cache is set, and cookies are
    // switched off per request below.
    network->setCache(nullptr);
    // A redirect to another host would take the API key and the login along; only redirects
    // within the same origin are followed, any other ends the request as a failure.
    network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

Billbee::~Billbee() = default;

QUrl Billbee::requestUrl(const QString& path) const {
    const QUrl& base = settings_.baseUrl;
    const QString scheme = base.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    const bool local = scheme == QLatin1String("http") && isLoopbackHost(base.host());
    if (!base.isValid() || (!secure && !local))
        throw AppError(QStringLiteral("Die Billbee-Adresse „") +
                       base.toString(QUrl::RemoveUserInfo) +
                       QStringLiteral("“ ist keine https-Adresse. Zugangsdaten werden nur "
                                      "verschlüsselt gesendet; bitte die Adresse prüfen."));
    const QUrl url(base.toString() + path, QUrl::StrictMode);
    if (!url.isValid() || url.host() != base.host())
        throw AppError(QStringLiteral("Ungültige Anfrage an Billbee: ") + path);
    return url;
}

QCoro::Task<QByteArray> Billbee::rawGet(QString path, Credentials credentials, CancelToken token) {
    co_return co_await send(QStringLiteral("GET"), path, std::nullopt, credentials, retryBudget,
                            token);
}

QCoro::Task<QByteArray> Billbee::send(QString method, QString path, std::optional<QByteArray> json,
                                      Credentials credentials, int retries, CancelToken token) {
    const QUrl url = requestUrl(path);
    const Alive alive(this);
    // The clock is held by the frame, so a sleep survives the client.
    const std::shared_ptr<Clock> paceClock = clock;
    for (;;) {
        // Claim a slot before any waiting, so that concurrent callers get slots 0.6 s apart in
        // the order in which they arrive. A cancelled wait keeps its slot used.
        const double slot = std::max(nextSlot, paceClock->now());
        nextSlot = slot + slotGap;
        co_await paceClock->sleep(slot - paceClock->now(), token);
        if (!alive) throw Cancelled();

        const Answer answer = co_await transfer(method, url, json, credentials, token);
        if (!alive) throw Cancelled(true);
        if (answer.cancelled) throw Cancelled(true);
        if (answer.failure) {
            if (method == QLatin1String("GET")) throw friendly(*answer.failure);
            // Passed on with its German text: the purchase still asks whether it left.
            throw WriteNetworkError(*answer.failure, friendly(*answer.failure).message);
        }

        const int status = answer.status;
        if ((status == 429 || isGatewayCode(status)) && retries >= 1 &&
            method == QLatin1String("GET")) {
            const double wait = retryWait(answer.retryAfter);
            // Holds back every request that claims its slot from now on, not only this one.
            nextSlot = std::max(nextSlot, paceClock->now() + wait);
            clientLog(QStringLiteral("Billbee antwortet ") + QString::number(status) +
                      QStringLiteral(", warte ") + secondsText(wait) + QStringLiteral(" s"));
            --retries;
            continue;
        }
        if (status >= 200 && status <= 299) co_return answer.body;
        if (status == 401 || status == 403)
            throw HttpStatusError(
                status,
                QStringLiteral("Billbee lehnt die Zugangsdaten ab (") + QString::number(status) +
                    QStringLiteral("). Bitte API-Key, Benutzername und API-Passwort in "
                                   "den Einstellungen prüfen."),
                answer.body);
        if (status == 429)
            throw HttpStatusError(status, waitText(answer.retryAfter, answer.body), answer.body);
        throw HttpStatusError(status, readable(status, answer.body), answer.body);
    }
}

QCoro::Task<Billbee::Answer> Billbee::transfer(QString method, QUrl url,
                                               std::optional<QByteArray> json,
                                               Credentials credentials, CancelToken token) {
    QNetworkRequest request(url);
    request.setTransferTimeout(settings_.requestTimeoutMs);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("X-Billbee-Api-Key", credentials.apiKey.toUtf8());
    request.setRawHeader(
        "Authorization",
        "Basic " +
            (credentials.user + QLatin1Char(':') + credentials.password).toUtf8().toBase64());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");

    // Qt's HTTP layer sends a request again, on a new connection and a few milliseconds later,
    // when its connection closes before any answer (a kept-alive connection the service closed,
    // a service that read the request and dropped it): up to three times, past the pacing, and
    // for every method it thinks safe to repeat (GET, PUT) or cannot judge (PATCH). A request
    // here leaves at most once, whatever its method: each carries a body that can be read only
    // once, so Qt cannot rewind it and ends the request with ContentReSendError instead of
    // repeating it. A GET's body is empty ("Content-Length: 0"). HTTP/1.1 only, where that
    // holds and is tested.
    const QByteArray bytes = json.value_or(QByteArray());
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    auto* body = new OnceOnlyBody(bytes);
    QNetworkReply* const sent = network->sendCustomRequest(request, method.toLatin1(), body);
    body->setParent(sent);
    const LaterDeleted<QNetworkReply> reply(sent);
    // Whether any of the body was handed to a connection. (Qt reports an upload of nothing when
    // a request ends, sent or not; and a request with a body says requestSent only after it.)
    bool bodyHandedOver = false;
    const QMetaObject::Connection onUpload =
        connect(sent, &QNetworkReply::uploadProgress, sent,
                [&bodyHandedOver](qint64 bytesSent, qint64) { bodyHandedOver |= bytesSent > 0; });
    const QMetaObject::Connection onSent = connect(sent, &QNetworkReply::requestSent, sent,
                                                   [&bodyHandedOver] { bodyHandedOver = true; });

    bool abortedByToken = false;
    QNetworkReply* const pending = reply.get();
    const QMetaObject::Connection onCancel =
        connect(token.notifier(), &CancelNotifier::cancelled, pending, [&abortedByToken, pending] {
            abortedByToken = true;
            pending->abort();
        });
    if (token.isCancelled()) {
        abortedByToken = true;
        pending->abort();
    }
    // Awaited on the reply itself, which resumes right inside its finished(): a reply aborted
    // by a cancel just before the client goes is still answered.
    co_await ReplyFinished(pending);
    disconnect(onCancel);
    disconnect(onUpload);
    disconnect(onSent);

    Answer answer;
    if (abortedByToken) {
        answer.cancelled = true;
        co_return answer;
    }
    const QVariant status = pending->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError code = pending->error();
    // Codes below 200 are the transport's own (connection, proxy); the others mirror an HTTP
    // status and count as a failure of the transfer only when no HTTP answer came at all.
    if (code != QNetworkReply::NoError && (int(code) < 200 || !status.isValid())) {
        // A refused connection or a name that did not resolve comes before any connection
        // exists (a request is never sent again on another one). Without a route the code is
        // the one a connection failing later may also give: only a body that never reached a
        // connection proves that the service saw nothing.
        const bool noConnection = code == QNetworkReply::ConnectionRefusedError ||
                                  code == QNetworkReply::HostNotFoundError ||
                                  (!bytes.isEmpty() && !bodyHandedOver &&
                                   (code == QNetworkReply::UnknownNetworkError ||
                                    code == QNetworkReply::TemporaryNetworkFailureError ||
                                    code == QNetworkReply::NetworkSessionFailedError));
        if (code == QNetworkReply::OperationCanceledError)
            // Nobody but the idle time-out aborts a reply besides the token.
            answer.failure = NetworkError(QNetworkReply::TimeoutError,
                                          QStringLiteral("Zeitüberschreitung: Billbee hat nicht "
                                                         "rechtzeitig geantwortet"));
        else if (code == QNetworkReply::ContentReSendError)
            // Qt's own text for it is empty: the connection closed before any answer, and the
            // request was not sent again.
            answer.failure = NetworkError(code, QStringLiteral("Verbindung ohne Antwort "
                                                               "geschlossen"));
        else
            answer.failure = NetworkError(code, pending->errorString(), noConnection);
        co_return answer;
    }
    answer.status = status.isValid() ? status.toInt() : 0;
    answer.body = pending->readAll();
    if (pending->hasRawHeader("Retry-After")) answer.retryAfter = pending->rawHeader("Retry-After");
    co_return answer;
}
