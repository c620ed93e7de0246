#pragma once

#include "client/AppError.h"

#include <QString>
#include <functional>

// The message of the AppError an action throws, or a marker when it throws none.
inline QString appErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.message;
    }
    return QStringLiteral("<nothing thrown>");
}
