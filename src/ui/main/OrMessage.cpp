/*
 * Awaits the task and passes on its answer, or the given text if it throws.
 */
#include "ui/main/OrMessage.h"

QCoro::Task<std::optional<QString>> orMessage(QCoro::Task<std::optional<QString>> task,
                                              QString failure) {
    try {
        co_return co_await std::move(task);
    } catch (...) {
        co_return failure;
    }
}
