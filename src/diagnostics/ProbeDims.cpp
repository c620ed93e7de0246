#include "client/AppError.h"
#include "client/Billbee.h"
#include "diagnostics/Probes.h"
#include "model/Json.h"
#include "model/Text.h"

#include <QMap>
#include <algorithm>
#include <cmath>

namespace {

const char* const markers[] = {"cm",     "weight", "length", "width",
                               "height", "depth",  "size",   "dimension"};

bool isInspected(const QString& field) {
    const QString lower = field.toLower();
    return std::any_of(std::begin(markers), std::end(markers),
                       [&](const char* marker) { return lower.contains(QLatin1String(marker)); });
}

// Numbers in their shortest decimal form (integral ones without a point), texts unchanged;
// null, lists and objects as their compact JSON.
QString textForm(const JsonValue& value) {
    switch (value.type()) {
    case JsonValue::Type::Bool:
        return *value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case JsonValue::Type::Integer:
        return QString::number(*value.toInteger());
    case JsonValue::Type::Double: {
        const double number = *value.toDouble();
        if (number == std::trunc(number) && std::abs(number) < 9.0e15)
            return QString::number(qint64(number));
        return Format::shortest(number);
    }
    case JsonValue::Type::String:
        return *value.string();
    default:
        return QString::fromUtf8(value.toJson());
    }
}

bool isFilled(const JsonValue& value) {
    if (value.isNull()) return false;
    const QString text = textForm(value);
    return !text.isEmpty() && text != u"0";
}

// The members of an object by name (the last one of a repeated name), in name order.
QMap<QString, const JsonValue*> membersOf(const JsonValue& object) {
    QMap<QString, const JsonValue*> members;
    for (const JsonValue::Member& member : *object.object())
        members.insert(member.first, &member.second);
    return members;
}

QStringList sortedNames(QStringList names) {
    std::sort(names.begin(), names.end(), Text::lessInNfc);
    return names;
}

QString titleOf(const JsonValue& article) {
    const JsonValue* titles = article.find(QLatin1StringView("Title"));
    if (!titles || !titles->array() || titles->array()->empty()) return {};
    for (const JsonValue& entry : *titles->array()) {
        if (!entry.isObject()) return {};
    }
    const JsonValue* text = titles->array()->front().find(QLatin1StringView("Text"));
    return text && text->string() ? Text::leadingCharacters(*text->string(), 40) : QString();
}

// The articles: "Data" of the top-level object when it is a list of objects.
std::vector<const JsonValue*> articlesOf(const JsonValue& root) {
    std::vector<const JsonValue*> articles;
    const JsonValue* data = root.isObject() ? root.find(QLatin1StringView("Data")) : nullptr;
    if (!data || !data->array()) return articles;
    for (const JsonValue& article : *data->array()) {
        if (!article.isObject()) return {};
        articles.push_back(&article);
    }
    return articles;
}

QCoro::Task<int> probe(ProbeSetup setup) {
    const auto& say = setup.say;
    const std::optional<Credentials> credentials = co_await setup.credentials();
    if (!credentials || !credentials->isComplete()) {
        say(QStringLiteral("Keine Zugangsdaten im Schlüsselbund."));
        co_return 1;
    }
    Billbee client(setup.billbee);
    const QByteArray body =
        co_await client.rawGet(QStringLiteral("/products?pageSize=250&page=1"), *credentials);
    const JsonValue root = Json::parse(body);
    const std::vector<const JsonValue*> articles = articlesOf(root);
    const qsizetype n = qsizetype(articles.size());

    if (n > 0) {
        say(QStringLiteral("Felder im Artikel: ") +
            sortedNames(membersOf(*articles.front()).keys()).join(QStringLiteral(", ")));
    }
    say(QStringLiteral("Artikel geladen: %1 (Seite 1)").arg(n));
    say(QString());

    QMap<QString, int> filled;
    for (const JsonValue* article : articles) {
        const QMap<QString, const JsonValue*> members = membersOf(*article);
        QStringList fields;
        for (const QString& name : sortedNames(members.keys())) {
            if (!isInspected(name)) continue;
            const JsonValue& value = *members.value(name);
            if (isFilled(value)) ++filled[name];
            fields << name + u'=' + textForm(value);
        }
        const JsonValue* sku = members.value(QStringLiteral("SKU"));
        say((sku ? textForm(*sku) : QStringLiteral("–")) + QStringLiteral(" | ") +
            titleOf(*article) + QStringLiteral(" | ") + fields.join(u' '));
    }

    QStringList counts;
    for (const QString& name : sortedNames(filled.keys()))
        counts << name + QStringLiteral(": ") + QString::number(filled.value(name)) + u'/' +
                      QString::number(n);
    say(QString());
    say(QStringLiteral("Gefüllt (≠ 0/leer): ") + counts.join(QStringLiteral(", ")));
    co_return 0;
}

} // namespace

namespace ProbeDims {

QCoro::Task<int> run(ProbeSetup setup) {
    std::optional<QString> failure;
    int status = 1;
    try {
        status = co_await probe(setup);
    } catch (const AppError& error) {
        failure = error.message;
    } catch (const DecodingError& error) {
        failure = QStringLiteral("Antwort ist kein JSON: ") + QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        setup.say(QStringLiteral("FEHLER: ") + *failure);
        co_return 1;
    }
    co_return status;
}

} // namespace ProbeDims
