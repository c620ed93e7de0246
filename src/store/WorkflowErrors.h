#pragma once

#include "client/AppError.h"
#include "client/NetworkError.h"

#include <QString>
#include <exception>

// The text a failure shows the seller: an AppError's message, the network stack's own
// description of a failed write, else what the error says of itself.
inline QString userMessage(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) return app->message;
    if (const auto* network = dynamic_cast<const NetworkError*>(&error))
        return network->description;
    return QString::fromUtf8(error.what());
}
