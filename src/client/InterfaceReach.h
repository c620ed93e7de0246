#pragma once

#include <QHostAddress>
#include <QList>
#include <QNetworkInformation>

// The machine's reachability as far as its network interfaces tell it, for a system without
// a network service that knows (no NetworkManager: many desktops and every container).
namespace InterfaceReach {

struct Interface {
    bool up = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};

// Disconnected when no interface is up with an address beyond loopback; Local when the only
// such addresses are link-local (a cable without a network behind it); Unknown otherwise,
// since an address alone does not prove the internet is reachable.
QNetworkInformation::Reachability judge(const QList<Interface>& interfaces);

// The interfaces of this machine as QNetworkInterface lists them.
QList<Interface> current();

} // namespace InterfaceReach
