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
    switch (error.code) {
    // The connection broke off or there is no network to use.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return AppError(QStringLiteral(
            "Keine Internetverbindung. Bitte Netzwerk prüfen und erneut versuchen."));
    default:
        return AppError(maintenanceText());
    }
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
