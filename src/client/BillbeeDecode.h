#pragma once

#include "client/AppError.h"
#include "model/BillbeeJson.h"

#include <QByteArray>

// Reads one answer of the service with its decoder; an answer that does not decode becomes
// the client's unexpected-answer message.
template <class T> T decodeAnswer(const QByteArray& bytes) {
    try {
        return BillbeeJson::decode<T>(QByteArrayView(bytes));
    } catch (const DecodingError& error) {
        throw AppError(QStringLiteral("Unerwartete Antwort von Billbee: ") +
                       QString::fromUtf8(error.what()));
    }
}
