#pragma once

#include "client/AppError.h"
#include "model/BillbeeJson.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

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

// The result of decodeAnswer taken on a worker thread: the value, else the message.
template <class T> struct DecodedAnswer {
    std::optional<T> value;
    QString failure;

    T take() {
        if (!value) throw AppError(failure);
        return std::move(*value);
    }
};

// As decodeAnswer, on a worker thread: a page of 250 orders takes milliseconds to decode, and
// the decoder is pure, so the window goes on answering meanwhile. Await the future as a named
// variable, then take() the value on the calling thread.
template <class T> QFuture<DecodedAnswer<T>> decodeAnswerOffThread(QByteArray bytes) {
    return QtConcurrent::run([bytes = std::move(bytes)] {
        DecodedAnswer<T> result;
        try {
            result.value = decodeAnswer<T>(bytes);
        } catch (const AppError& error) {
            result.failure = error.message;
        }
        return result;
    });
}
