#include "client/Billbee.h"
#include "client/InterfaceReach.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

QString Billbee::maintenanceText() const {
    return QStringLiteral("Billbee ist gerade nicht erreichbar, vermutlich wegen einer Wartung "
                          "oder Störung bei Billbee. Aktuellen Stand gibt es auf ") +
           settings_.statusPageHost + QStringLiteral(". Bitte später erneut versuchen.");
}

namespace {

// The service's own message in an error body ("ErrorMessage", else "Message"), cleaned of its
// stock preamble; none when the body names no message.
std::optional<QString> serviceMessage(const QByteArray& body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue message = object.contains(QLatin1String("ErrorMessage"))
                                   ? object.value(QLatin1String("ErrorMessage"))
                                   : object.value(QLatin1String("Message"));
    if (!message.isString() || message.toString().isEmpty()) return std::nullopt;
    QString text = message.toString();
    text.remove(QStringLiteral("Es ist folgender Fehler aufgetreten:"));
    return text.trimmed();
}

} // namespace

QString Billbee::offlineText() {
    return QStringLiteral("Keine Internetverbindung. Bitte Netzwerk prüfen und erneut versuchen.");
}

QString Billbee::readable(int status, const QByteArray& body) const {
    if (isGatewayCode(status)) return maintenanceText();
    if (const auto message = serviceMessage(body))
        return QStringLiteral("Billbee meldet: ") + *message;
    // Invalid and cut UTF-8 sequences become U+FFFD.
    return QStringLiteral("Billbee ") + QString::number(status) + QStringLiteral(": ") +
           QString::fromUtf8(body.left(quotedBodyLimit));
}

QString Billbee::waitText(const std::optional<QByteArray>& retryAfter, const QByteArray& body) {
    QString text = QStringLiteral("Billbee bittet, kurz zu warten (zu viele Anfragen). ");
    bool ok = false;
    const double seconds = retryAfter ? retryAfter->trimmed().toDouble(&ok) : 0.0;
    // An HTTP date or a value out of range says no usable number of seconds.
    if (ok && std::isfinite(seconds) && seconds >= 0 && seconds < 86400) {
        const int whole = std::max(1, int(std::ceil(seconds)));
        text += QStringLiteral("Bitte in ") + QString::number(whole) +
                (whole == 1 ? QStringLiteral(" Sekunde") : QStringLiteral(" Sekunden")) +
                QStringLiteral(" erneut versuchen.");
    } else {
        text += QStringLiteral("Bitte gleich erneut versuchen.");
    }
    if (const auto message = serviceMessage(body); message && !message->isEmpty())
        text += QStringLiteral(" Billbee meldet: ") + *message;
    return text;
}

AppError Billbee::friendly(const NetworkError& error) const {
    // Only the system's own view of the network says that the machine is offline: a reset, a
    // closed connection, a failed lookup or a missing route look the same from here whether
    // the network or Billbee is down. A refused connection or a time-out needs a network.
    const auto offline = [this] {
        const auto reach =
            reachability_ ? reachability_() : QNetworkInformation::Reachability::Unknown;
        return reach == QNetworkInformation::Reachability::Disconnected ||
               reach == QNetworkInformation::Reachability::Local;
    };
    switch (error.code) {
    // A connection Billbee's side reset or closed: at accept, after reading the request,
    // without an answer (Qt then ends the request with ContentReSendError rather than sending
    // it again) or within the answer; or one the system's network dropped.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ContentReSendError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        if (offline()) return AppError(offlineText());
        return AppError(QStringLiteral("Die Verbindung zu Billbee ist abgebrochen. Bitte erneut "
                                       "versuchen."));
    // An offline machine fails the name lookup, or (with the address known) finds no route,
    // which Qt reports as an unknown network error.
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        if (offline()) return AppError(offlineText());
        return AppError(maintenanceText());
    default:
        return AppError(maintenanceText());
    }
}

QNetworkInformation::Reachability Billbee::systemReachability() {
    // Loaded on the first failure that asks; the instance then follows the network itself.
    static const bool loaded =
        QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager"));
    const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    const auto reach = info ? info->reachability() : QNetworkInformation::Reachability::Unknown;
    // Without NetworkManager (or while it knows nothing) the kernel's routes and links still
    // tell a machine without a way out.
    if (reach != QNetworkInformation::Reachability::Unknown) return reach;
    return InterfaceReach::current();
}

double Billbee::retryWait(const std::optional<QByteArray>& retryAfter) {
    double wait = defaultRetryWait;
    if (retryAfter) {
        bool ok = false;
        const double seconds = retryAfter->trimmed().toDouble(&ok);
        // An HTTP date, "nan" or "inf" is no usable number of seconds.
        if (ok && std::isfinite(seconds)) wait = seconds;
    }
    return std::clamp(wait, minRetryWait, maxRetryWait);
}
