#pragma once

#include "client/AppError.h"
#include "client/NetworkError.h"
#include "client/WriteNetworkError.h"

#include <QString>
#include <exception>

// The text a failure shows the seller: an AppError's message, the client's German text for a
// failed write (the network stack's own description where it has none), else what the error
// says of itself.
inline QString userMessage(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message;
    if (const auto* write = dynamic_cast<const WriteNetworkError*>(&error)) return write->message;
    if (const auto* network = dynamic_cast<const NetworkError*>(&error))
        return network->description;
    return QString::fromUtf8(error.what());
}
