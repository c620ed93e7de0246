#include "client/InterfaceReach.h"

#include <QNetworkInterface>

namespace InterfaceReach {

QNetworkInformation::Reachability judge(const QList<Interface>& interfaces) {
    bool linkLocal = false;
    for (const Interface& interface : interfaces) {
        if (!interface.up || interface.loopback) continue;
        for (const QHostAddress& address : interface.addresses) {
            if (address.isNull() || address.isLoopback()) continue;
            if (!address.isLinkLocal()) return QNetworkInformation::Reachability::Unknown;
            linkLocal = true;
        }
    }
    return linkLocal ? QNetworkInformation::Reachability::Local
                     : QNetworkInformation::Reachability::Disconnected;
}

QList<Interface> current() {
    QList<Interface> result;
    for (const QNetworkInterface& system : QNetworkInterface::allInterfaces()) {
        Interface interface;
        interface.up = system.flags().testFlag(QNetworkInterface::IsUp);
        interface.loopback = system.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : system.addressEntries())
            interface.addresses.append(entry.ip());
        result.append(interface);
    }
    return result;
}

} // namespace InterfaceReach
