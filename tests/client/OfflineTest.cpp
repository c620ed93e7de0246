#include "client/InterfaceReach.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using R = QNetworkInformation::Reachability;
using InterfaceReach::Interface;

Interface interface(bool up, bool loopback, QStringList addresses) {
    Interface result{up, loopback, {}};
    for (const QString& address : addresses)
        result.addresses.append(QHostAddress(address));
    return result;
}

} // namespace

TEST(InterfaceReachTest, OnlyAnInterfaceUpWithAnAddressBeyondLoopbackMayReachTheInternet) {
    const Interface lo = interface(true, true, {"127.0.0.1", "::1"});
    const struct {
        const char* what;
        QList<Interface> interfaces;
        R expected;
    } cases[] = {
        {"no interface at all", {}, R::Disconnected},
        {"loopback only (a fresh network namespace: even down)", {lo}, R::Disconnected},
        {"a cable unplugged: down, its address kept",
         {lo, interface(false, false, {"192.168.1.20"})},
         R::Disconnected},
        {"up without an address", {lo, interface(true, false, {})}, R::Disconnected},
        {"up with a loopback address only",
         {interface(true, false, {"127.0.0.2"})},
         R::Disconnected},
        {"up with link-local addresses only",
         {lo, interface(true, false, {"fe80::1", "169.254.3.4"})},
         R::Local},
        {"up with a private IPv4 address",
         {lo, interface(true, false, {"192.168.1.20"})},
         R::Unknown},
        {"up with a global IPv6 address beside link-local",
         {lo, interface(true, false, {"fe80::1", "2001:db8::5"})},
         R::Unknown},
        {"a marked loopback interface with another address",
         {interface(true, true, {"10.0.0.1"})},
         R::Disconnected},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterfaceReach::judge(c.interfaces), c.expected) << c.what;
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
