#pragma once

#include <QList>
#include <QNetworkInformation>
#include <QString>
#include <optional>

// The machine's reachability as far as the kernel's routes and links tell it, for a system
// without a network service that knows (no NetworkManager: many desktops and every
// container). An address proves nothing: an idle bridge (docker0, virbr0) keeps one without
// any cable behind it, and an unplugged cable keeps its address and route. What counts is a
// default route out through an interface that has a link.
namespace InterfaceReach {

struct Interface {
    QString name;
    // The kernel sees a carrier and the interface is not down ("carrier" 1, "operstate" not
    // down, dormant or lowerlayerdown).
    bool link = false;
    // An IPv4 or IPv6 default route leads out through it.
    bool defaultRoute = false;
};

// Disconnected when no interface has a link; Local when some have a link but none of them a
// default route (a cable into a network without a way out); Unknown when there is a way out,
// since a route alone does not prove the internet is reachable.
QNetworkInformation::Reachability judge(const QList<Interface>& interfaces);

// The interfaces beside loopback as the files under `root` tell them: proc/net/route,
// proc/net/ipv6_route and sys/class/net/<name>/{carrier,operstate}. Nothing when the route
// table cannot be read (no Linux /proc), which judge() takes as no knowledge.
std::optional<QList<Interface>> read(const QString& root = QStringLiteral("/"));

// This machine's reachability: judge(read()), Unknown when the routes cannot be read.
QNetworkInformation::Reachability current();

} // namespace InterfaceReach
