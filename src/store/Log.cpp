#include "store/Log.h"

#include "client/ClientLog.h"

// The store and the service client write through the same logger, so that one sink (when
// the application or a test sets one) receives every diagnostic line.
void log(const QString& message) {
    clientLog(message);
}
