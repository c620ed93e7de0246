#include "client/Billbee.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

QString Billbee::maintenanceText() const {
    return QStringLiteral("Billbee ist gerade nicht erreichbar, vermutlich wegen einer Wartung "
                          "oder Störung bei Billbee. Aktuellen Stand gibt es auf ") +
           settings_.statusPageHost + QStringLiteral(". Bitte später erneut versuchen.");
}

QString Billbee::readable(int status, const QByteArray& body) const {
    if (isGatewayCode(status)) return maintenanceText();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue message = object.contains(QLatin1String("ErrorMessage"))
                                       ? object.value(QLatin1String("ErrorMessage"))
                                       : object.value(QLatin1String("Message"));
        if (message.isString() && !message.toString().isEmpty()) {
            QString text = message.toString();
            text.remove(QStringLiteral("Es ist folgender Fehler aufgetreten:"));
            return QStringLiteral("Billbee meldet: ") + text.trimmed();
        }
    }
    // Invalid and cut UTF-8 sequences become U+FFFD.
    return QStringLiteral("Billbee ") + QString::number(status) + QStringLiteral(": ") +
           QString::fromUtf8(body.left(quotedBodyLimit));
}

AppError Billbee::friendly(const NetworkError& error) const {
    const AppError offline(
        QStringLiteral("Keine Internetverbindung. Bitte Netzwerk prüfen und erneut versuchen."));
    switch (error.code) {
    // The connection broke off or there is no network to use.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return offline;
    // An offline machine fails the name lookup, or (with the address known) finds no route,
    // which Qt reports as an unknown network error. Billbee being down looks the same from
    // here, so the system's view of the network decides.
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError: {
        const auto reach =
            reachability_ ? reachability_() : QNetworkInformation::Reachability::Unknown;
        if (reach == QNetworkInformation::Reachability::Disconnected ||
            reach == QNetworkInformation::Reachability::Local)
            return offline;
        return AppError(maintenanceText());
    }
    default:
        return AppError(maintenanceText());
    }
}

QNetworkInformation::Reachability Billbee::systemReachability() {
    // Loaded on the first failure that asks; the instance then follows the network itself.
    static const bool loaded =
        QNetworkInformation::loadBackendByName(QStringLiteral("networkmanager"));
    const QNetworkInformation* info = loaded ? QNetworkInformation::instance() : nullptr;
    return info ? info->reachability() : QNetworkInformation::Reachability::Unknown;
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
