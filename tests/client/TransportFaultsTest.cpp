// Connections that a service on a working network breaks off, each way a server can, for a
// read, a write and the purchase: each is named for what it is, and never as a missing network.
#include "ClientTestSupport.h"
#include "client/WriteNetworkError.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

enum class Fault { resetAtAccept, resetAfterRequest, closeWithoutAnswer, cutInAnswer };

const char* nameOf(Fault fault) {
    switch (fault) {
    case Fault::resetAtAccept:
        return "reset at accept";
    case Fault::resetAfterRequest:
        return "reset after the request";
    case Fault::closeWithoutAnswer:
        return "closed without an answer";
    case Fault::cutInAnswer:
        return "cut in the middle of the answer";
    }
    return "";
}

// A loopback server that fails every connection the same way. Raw sockets, since an HTTP
// server library answers or closes politely.
class FaultServer {
public:
    explicit FaultServer(Fault fault) : fault_(fault) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("fault server: no socket");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FaultServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    int port() const { return port_; }
    // Requests read in full (none when the connection is reset at accept).
    int requestsRead() const { return requestsRead_; }

private:
    void serve() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            if (fault_ != Fault::resetAtAccept && readRequest(connection)) ++requestsRead_;
            if (fault_ == Fault::cutInAnswer) {
                const char head[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Content-Length: 400\r\n\r\n{\"Data\":[1,2,3";
                [[maybe_unused]] const ssize_t sent =
                    ::send(connection, head, sizeof head - 1, MSG_NOSIGNAL);
            }
            if (fault_ != Fault::closeWithoutAnswer) {
                // A close with nothing lingering sends a reset instead of the orderly end.
                const linger abrupt{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
            }
            ::close(connection);
        }
    }

    // The request's head and as much body as it announces. Whether it came whole.
    static bool readRequest(int connection) {
        QByteArray bytes;
        char chunk[4096];
        for (;;) {
            const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                qsizetype bodyLength = 0;
                for (const QByteArray& line : bytes.left(headEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        bodyLength = line.mid(15).trimmed().toLongLong();
                if (bytes.size() >= headEnd + 4 + bodyLength) return true;
            }
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, 10000) <= 0) return false;
            const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
            if (got <= 0) return false;
            bytes.append(chunk, got);
        }
    }

    Fault fault_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requestsRead_{0};
};

const QString brokeOff =
    QStringLiteral("Die Verbindung zu Billbee ist abgebrochen. Bitte erneut versuchen.");

} // namespace

class TransportFaultsTest : public ClientTest {
protected:
    void pointAt(const FaultServer& server) {
        BillbeeSettings settings = fake.settings();
        settings.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(server.port()));
        client.setSettings(settings);
        // A working network, as the system sees it.
        client.setReachability([] { return QNetworkInformation::Reachability::Online; });
    }
};

// A reset right at accept races with the client's own view of its connection: where the
// reset comes first, the connection never stood (the request never left, as with a refused
// connection: Billbee is not reachable, and the purchase was not sent); else it broke off
// like the others. Never is it a missing network.
TEST_F(TransportFaultsTest, EachBrokenConnectionIsToldAsBrokenOffForEveryKindOfRequest) {
    const ShippingProduct product{1, 2, "Paket", "DHL"};
    const QString maintenance = client.maintenanceText();
    for (const Fault fault : {Fault::resetAtAccept, Fault::resetAfterRequest,
                              Fault::closeWithoutAnswer, Fault::cutInAnswer}) {
        SCOPED_TRACE(nameOf(fault));
        const bool mayNotStand = fault == Fault::resetAtAccept;
        FaultServer server(fault);
        pointAt(server);

        const QString read = errorOf(client.rawGet(QStringLiteral("/orders/7"), credentials));
        EXPECT_TRUE(read == brokeOff || (mayNotStand && read == maintenance)) << read.toStdString();

        try {
            run(client.setOrderState(7, 4, credentials));
            ADD_FAILURE() << "write: no error";
        } catch (const WriteNetworkError& error) {
            EXPECT_TRUE(!error.neverSent || mayNotStand) << error.code;
            EXPECT_EQ(error.message, error.neverSent ? maintenance : brokeOff)
                << error.message.toStdString();
        }

        // A purchase whose connection broke may have bought the label: the seller looks.
        try {
            run(client.buyLabel(7, product, true, credentials));
            ADD_FAILURE() << "purchase: no error";
        } catch (const UnclearPurchaseError& error) {
            EXPECT_TRUE(error.message.startsWith(
                QStringLiteral("Verbindung beim Label-Kauf abgebrochen (")))
                << error.what();
        } catch (const AppError& error) {
            EXPECT_TRUE(mayNotStand) << "purchase taken as not sent: " << error.what();
            EXPECT_EQ(error.message, maintenance);
        }
        // No request is sent twice by the network layer: one read, one write, one purchase.
        if (!mayNotStand) {
            EXPECT_EQ(server.requestsRead(), 3);
        }
    }
}

// The same faults on a machine whose system says it has no network.
TEST_F(TransportFaultsTest, OnlyTheSystemsViewOfTheNetworkMakesItOffline) {
    FaultServer server(Fault::resetAfterRequest);
    pointAt(server);
    client.setReachability([] { return QNetworkInformation::Reachability::Disconnected; });
    EXPECT_EQ(errorOf(client.rawGet(QStringLiteral("/orders/7"), credentials)),
              Billbee::offlineText());
    try {
        run(client.setOrderState(7, 4, credentials));
        ADD_FAILURE() << "write: no error";
    } catch (const WriteNetworkError& error) {
        EXPECT_EQ(error.message, Billbee::offlineText());
    }
}
