#include "client/Credentials.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// QJsonObject sorts its keys, which would put "password" before "user"; the item's data
// keeps the members in the order of the record, so it is written by hand.
QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray Credentials::toJson() const {
    return "{\"apiKey\":" + jsonString(apiKey) + ",\"user\":" + jsonString(user) +
           ",\"password\":" + jsonString(password) + "}";
}

std::optional<Credentials> Credentials::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue apiKey = object.value(QLatin1String("apiKey"));
    const QJsonValue user = object.value(QLatin1String("user"));
    const QJsonValue password = object.value(QLatin1String("password"));
    if (!apiKey.isString() || !user.isString() || !password.isString()) return std::nullopt;
    return Credentials{apiKey.toString(), user.toString(), password.toString()};
}
