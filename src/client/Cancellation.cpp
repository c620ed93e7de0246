/*
 * Emits cancelled() once, with the flag already set for its slots.
 */
#include "client/Cancellation.h"

void CancelNotifier::cancel() {
    if (cancelled_) return;
    cancelled_ = true;
    emit cancelled();
}
