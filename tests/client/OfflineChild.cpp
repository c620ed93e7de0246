// Asks the real service for its shipping providers with the client's own settings and prints
// the message the seller would see, or "ok" when an answer came. Run it where there is no
// network (a network namespace of its own) to see what an offline machine says.
#include "client/AppError.h"
#include "client/Billbee.h"
#include "support/AwaitTask.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Billbee client;
    QString said;
    try {
        test_support::awaitTask(
            client.rawGet(QStringLiteral("/shipment/shippingproviders"), Credentials{}));
        said = QStringLiteral("ok");
    } catch (const AppError& error) {
        said = error.message;
    } catch (const std::exception& error) {
        said = QString::fromUtf8(error.what());
    }
    std::fputs(said.toUtf8().constData(), stdout);
    return 0;
}
