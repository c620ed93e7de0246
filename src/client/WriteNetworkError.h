#pragma once

#include "client/NetworkError.h"

#include <QString>
#include <utility>

// The network failure of a request that changes data, as the client passes it on: the network
// stack's own error (its code, its description, whether the request left) with the German
// text the seller reads for it, the same as a read's for the same failure.
struct WriteNetworkError : NetworkError {
    WriteNetworkError(NetworkError error, QString message)
        : NetworkError(std::move(error))
        , message(std::move(message)) {}

    QString message;
};
