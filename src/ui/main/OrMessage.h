#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The store's answer to a change (none on success, its message on a failure), or the given
// failure if the change itself broke off: the widget that waits for it is always told.
QCoro::Task<std::optional<QString>> orMessage(QCoro::Task<std::optional<QString>> task,
                                              QString failure);
