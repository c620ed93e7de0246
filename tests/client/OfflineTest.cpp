#include "client/InterfaceReach.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using R = QNetworkInformation::Reachability;

// A route table line: interface, destination, gateway, flags, refcount, use, metric, mask.
QByteArray ipv4Route(const char* name, const char* destination, const char* mask,
                     const char* flags) {
    return QByteArray(name) + '\t' + destination + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask +
           "\t0\t0\t0\n";
}

QByteArray ipv6Default(const char* name, const char* flags) {
    return QByteArray(32, '0') + " 00 " + QByteArray(32, '0') + " 00 fd00" + QByteArray(28, '0') +
           " 00000400 00000001 00000000 " + flags + "     " + name + '\n';
}

// One interface as /sys/class/net shows it; an empty carrier is one that cannot be read (an
// interface that is down).
struct Link {
    const char* name;
    const char* carrier;
    const char* operstate;
    const char* type = "1";
};

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// The machine's own files laid out in a folder: which interfaces have a link, which routes
// lead out, and what that makes of the machine.
TEST(InterfaceReachTest, OnlyALinkWithADefaultRouteMayReachTheInternet) {
    const QByteArray heading =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU"
        "\tWindow\tIRTT\n";
    const Link lo{"lo", "1", "unknown", "772"};
    const struct {
        const char* what;
        QList<Link> links;
        QByteArray ipv4;
        QByteArray ipv6;
        R expected;
    } cases[] = {
        {"loopback only", {lo}, {}, {}, R::Disconnected},
        {"an idle bridge with an address and a pulled cable whose route stays",
         {lo, {"docker0", "0", "down"}, {"eth0", "0", "down"}},
         ipv4Route("eth0", "00000000", "00000000", "0003") +
             ipv4Route("docker0", "000011AC", "0000FFFF", "0001"),
         {},
         R::Disconnected},
        {"an interface that is down cannot tell its carrier",
         {lo, {"eth0", "", "down"}},
         ipv4Route("eth0", "00000000", "00000000", "0003"),
         {},
         R::Disconnected},
        {"a cable with a link and a default route",
         {lo, {"docker0", "0", "down"}, {"eth0", "1", "up"}},
         ipv4Route("eth0", "00000000", "00000000", "0003"),
         {},
         R::Unknown},
        {"a way out over IPv6 alone",
         {lo, {"eth0", "1", "up"}},
         {},
         ipv6Default("eth0", "00000003"),
         R::Unknown},
        {"a tunnel whose state the kernel does not know",
         {lo, {"wg0", "1", "unknown"}},
         ipv4Route("wg0", "00000000", "00000000", "0001"),
         {},
         R::Unknown},
        {"a link, but only the local network's route",
         {lo, {"eth0", "1", "up"}},
         ipv4Route("eth0", "0001A8C0", "00FFFFFF", "0001"),
         {},
         R::Local},
        {"a bridge with running containers beside a pulled cable",
         {lo, {"docker0", "1", "up"}, {"eth0", "0", "down"}},
         ipv4Route("eth0", "00000000", "00000000", "0003"),
         {},
         R::Local},
        {"an unreachable default and loopback's reject route",
         {lo, {"eth0", "1", "up"}},
         ipv4Route("eth0", "00000000", "00000000", "0201"),
         ipv6Default("lo", "00200200"),
         R::Local},
        {"a wireless link not yet let in",
         {lo, {"wlan0", "1", "dormant"}},
         ipv4Route("wlan0", "00000000", "00000000", "0003"),
         {},
         R::Disconnected},
        {"a default route down",
         {lo, {"eth0", "1", "up"}},
         ipv4Route("eth0", "00000000", "00000000", "0002"),
         {},
         R::Local},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        put(root.filePath("proc/net/route"), heading + c.ipv4);
        put(root.filePath("proc/net/ipv6_route"), c.ipv6);
        for (const Link& link : c.links) {
            const QString folder = root.filePath("sys/class/net/") + QString::fromUtf8(link.name);
            if (*link.carrier) put(folder + "/carrier", QByteArray(link.carrier) + '\n');
            put(folder + "/operstate", QByteArray(link.operstate) + '\n');
            put(folder + "/type", QByteArray(link.type) + '\n');
        }
        const auto interfaces = InterfaceReach::read(root.path());
        ASSERT_TRUE(interfaces.has_value());
        EXPECT_EQ(InterfaceReach::judge(*interfaces), c.expected);
    }

    // Without the route table (no Linux /proc) nothing is known.
    QTemporaryDir empty;
    EXPECT_FALSE(InterfaceReach::read(empty.path()).has_value());
}

// The whole road of a failing GET on a machine without network and without NetworkManager:
// the probe runs in a network namespace of its own (only a loopback interface, down) and its
// system bus does not exist, so no network service can answer for it.
TEST(InterfaceReachTest, AGetInANetworkNamespaceWithoutNetworkSaysOffline) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) GTEST_SKIP() << "unshare is not installed";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(unshare, {QStringLiteral("-n"), QStringLiteral(OFFLINE_CHILD)});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    if (child.exitCode() != 0 && errors.contains(QStringLiteral("unshare")))
        GTEST_SKIP() << "this machine does not permit a network namespace: "
                     << errors.toStdString();
    ASSERT_EQ(child.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(child.readAllStandardOutput().toStdString(),
              "Keine Internetverbindung. Bitte Netzwerk prüfen und erneut versuchen.")
        << errors.toStdString();
}
