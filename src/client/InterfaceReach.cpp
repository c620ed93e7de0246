/*
 * Turns the kernel's route tables and link files into one reachability value. read() collects the
 * interfaces that carry a usable default route, merges them with those listed in sys/class/net and
 * looks up the link of each; judge() reduces that list to the result, and current() joins the two.
 * File access stays in read(), so judge() can be run on a made-up list.
 */
#include "client/InterfaceReach.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace InterfaceReach {

namespace {

// Route flags of <linux/route.h>.
constexpr uint routeUp = 0x0001;
constexpr uint routeReject = 0x0200;
// ARPHRD_LOOPBACK of <linux/if_arp.h>, the "type" of a loopback interface.
const QByteArray loopbackType = "772";

std::optional<QList<QByteArray>> lines(const QString& path) {
    QFile file(path);
    // The files of /proc and /sys tell no size: read to the end.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A final newline leaves an empty last element; the field counts checked by the table readers
    // drop it.
    return file.readAll().split('\n');
}

// An unreadable file gives the same empty text as an empty one, so a missing "carrier" counts as
// no link.
QByteArray firstLine(const QString& path) {
    const auto all = lines(path);
    return all && !all->isEmpty() ? all->first().trimmed() : QByteArray();
}

// A reject route matches every destination but refuses the traffic, so it is no way out: flags
// 0003 pass, 0201 do not.
bool usableDefault(uint flags) {
    return (flags & routeUp) && !(flags & routeReject);
}

// Iface Destination Gateway Flags RefCnt Use Metric Mask ... (hexadecimal, a heading first).
void defaultsOfIpv4(const QList<QByteArray>& table, QSet<QString>& names) {
    for (qsizetype i = 1; i < table.size(); ++i) {
        const QList<QByteArray> fields = table[i].simplified().split(' ');
        if (fields.size() < 8) continue;
        bool ok = false;
        const uint flags = fields[3].toUInt(&ok, 16);
        if (ok && fields[1] == "00000000" && fields[7] == "00000000" && usableDefault(flags))
            names.insert(QString::fromUtf8(fields[0]));
    }
}

// Destination, its prefix length, source, its length, next hop, metric, refcount, use, flags,
// interface (hexadecimal, no heading).
void defaultsOfIpv6(const QList<QByteArray>& table, QSet<QString>& names) {
    for (const QByteArray& line : table) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10) continue;
        bool ok = false;
        const uint flags = fields[8].toUInt(&ok, 16);
        if (ok && fields[0] == QByteArray(32, '0') && fields[1] == "00" && usableDefault(flags))
            names.insert(QString::fromUtf8(fields[9]));
    }
}

} // namespace

QNetworkInformation::Reachability judge(const QList<Interface>& interfaces) {
    bool linked = false;
    for (const Interface& interface : interfaces) {
        if (!interface.link) continue;
        // One linked way out settles it, whatever the other interfaces say or their order.
        if (interface.defaultRoute) return QNetworkInformation::Reachability::Unknown;
        linked = true;
    }
    return linked ? QNetworkInformation::Reachability::Local
                  : QNetworkInformation::Reachability::Disconnected;
}

std::optional<QList<Interface>> read(const QString& root) {
    const QDir base(root);
    const auto ipv4 = lines(base.filePath(QStringLiteral("proc/net/route")));
    if (!ipv4) return std::nullopt;
    QSet<QString> routed;
    defaultsOfIpv4(*ipv4, routed);
    // Optional, unlike the IPv4 table: a kernel without IPv6 has no such file.
    if (const auto ipv6 = lines(base.filePath(QStringLiteral("proc/net/ipv6_route"))))
        defaultsOfIpv6(*ipv6, routed);

    const QDir net(base.filePath(QStringLiteral("sys/class/net")));
    QStringList names = net.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // A routed interface without a folder stays in the list; its link files cannot be read, so it
    // counts as unlinked.
    for (const QString& name : std::as_const(routed))
        if (!names.contains(name)) names.append(name);

    QList<Interface> interfaces;
    for (const QString& name : std::as_const(names)) {
        const QString folder = net.filePath(name) + u'/';
        if (name == QStringLiteral("lo") ||
            firstLine(folder + QStringLiteral("type")) == loopbackType)
            continue;
        // "carrier" cannot even be read while the interface is down.
        const QByteArray state = firstLine(folder + QStringLiteral("operstate"));
        Interface interface;
        interface.name = name;
        // The state is tested against the bad values because many virtual interfaces, such as
        // tunnels, report "unknown" while they work; with carrier 1 that counts as a link.
        interface.link = firstLine(folder + QStringLiteral("carrier")) == "1" && state != "down" &&
                         state != "dormant" && state != "lowerlayerdown" && state != "notpresent";
        interface.defaultRoute = routed.contains(name);
        interfaces.append(interface);
    }
    return interfaces;
}

QNetworkInformation::Reachability current() {
    const auto interfaces = read();
    return interfaces ? judge(*interfaces) : QNetworkInformation::Reachability::Unknown;
}

} // namespace InterfaceReach
