/*
 * Runs an HTTP or HTTPS server on loopback that answers from a script and records what it
 * receives. Tests fill the script from their own thread while the server's threads run
 * State::handle, so one mutex guards the script, the record, the gates and the counter. A request
 * is recorded first, then matched to a reply, then held as long as that reply demands, and only
 * then written out, cut off or dropped. One condition variable wakes the held replies and the
 * tests that wait for requests. The constructors return once the server is listening, and the
 * destructor frees the held replies before it joins the server thread.
 */
#include "support/FakeBillbee.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <mutex>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>

namespace fake {

namespace {

const QString basePath = QStringLiteral("/api/v1");

// The method is upper-cased, so a script may say "get" or "GET": both give "GET /orders". The
// target is taken as it stands, query included.
QString key(const QString& method, const QString& target) {
    return method.toUpper() + QLatin1Char(' ') + target;
}

double steadySeconds() {
    const std::chrono::duration<double> since = std::chrono::steady_clock::now().time_since_epoch();
    return since.count();
}

// The port is stored in network byte order: on a little-endian machine 8080 (0x1F90) would
// otherwise read as 36895 (0x901F).
int portOf(const sockaddr_in& address) {
    return ntohs(address.sin_port);
}

// Closes the server's end of the loopback connection from the given client port. The server
// library hands a handler no socket, so the socket is found by its two ports.
void closeConnectionFrom(int serverPort, int clientPort) {
    // Descriptors 0 to 2 are the standard streams. Those that are not connected sockets fail one
    // of the two queries below and are skipped.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        // A client in this same process has a socket with the same two ports the other way round.
        // Asking for the server's port on the local side picks the server's end.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            local.sin_family != AF_INET || portOf(local) != serverPort ||
            portOf(peer) != clientPort)
            continue;
        // Shut down but not closed: the descriptor still belongs to the server library, and
        // closing it here would let its number be reused before the library closes it too.
        shutdown(fd, SHUT_RDWR);
        return;
    }
}

} // namespace

Reply Reply::json(QByteArray body, int status) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

Reply Reply::sample(const QString& fileName, int status) {
    return json(sampleBytes(fileName), status);
}

// Clearing the content type as well as the body makes handle() set no content at all.
Reply Reply::empty(int status) {
    Reply reply;
    reply.status = status;
    reply.contentType.clear();
    return reply;
}

// The builder methods work on a temporary and return a reference to it, so that calls can be
// chained. Keep the result as a Reply by value, since a reference would outlive the temporary.
Reply&& Reply::header(QByteArray name, QByteArray value) && {
    headers.append({std::move(name), std::move(value)});
    return std::move(*this);
}

Reply&& Reply::delayed(int ms) && {
    delayMs = ms;
    return std::move(*this);
}

Reply&& Reply::after(QString method, QString path, int count) && {
    afterMethod = std::move(method);
    afterPath = std::move(path);
    afterCount = count;
    return std::move(*this);
}

Reply&& Reply::heldUntil(QString gateName) && {
    gate = std::move(gateName);
    return std::move(*this);
}

Reply&& Reply::cutOff() && {
    broken = true;
    return std::move(*this);
}

// Status, headers and body of such a reply go unused, but delays, gates and counts still apply,
// because handle() looks at `dropped` only after its waits.
Reply Reply::droppedConnection() {
    Reply reply;
    reply.dropped = true;
    return reply;
}

QByteArray sampleBytes(const QString& fileName) {
    QFile file(QStringLiteral(STAPELMAUS_SAMPLES_DIR "/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("sample answer missing: " + fileName.toStdString());
    return file.readAll();
}

// The mutex guards the members from `stopping` down. The server, port and clock are set before the
// listening thread starts and are read without it. `server` refers into `owned`, which must
// therefore stay declared first.
struct FakeBillbee::State {
    std::unique_ptr<httplib::Server> owned;
    httplib::Server& server;
    bool tls = false;
    std::thread thread;
    int port = 0;
    std::function<double()> clock;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    QMap<QString, Reply> standing;
    QMap<QString, std::deque<Reply>> queued;
    QList<Request> requests;
    QSet<QString> opened;
    int answered = 0;

    // Under the lock: the answer for one request.
    Reply pick(const QString& method, const QString& target, const QString& path) {
        // The full target goes before the bare path, and for each the queue before the standing
        // answer. For "/orders?page=2" a standing answer to exactly that target thus wins over one
        // queued for "/orders".
        for (const QString& k : {key(method, target), key(method, path)}) {
            auto queue = queued.find(k);
            if (queue != queued.end() && !queue->empty()) {
                Reply reply = std::move(queue->front());
                queue->pop_front();
                return reply;
            }
            auto found = standing.constFind(k);
            if (found != standing.constEnd()) return *found;
        }
        return Reply::json(R"({"Message":"No scripted answer"})", 404);
    }

    explicit State(std::unique_ptr<httplib::Server> made)
        : owned(std::move(made))
        , server(*owned) {}

    void handle(const httplib::Request& in, httplib::Response& out) {
        Request request;
        // The clock runs on a server thread and outside the lock, so a clock passed in by a test
        // must bear being called from there.
        request.at = clock();
        request.method = QString::fromStdString(in.method);
        QString target = QString::fromStdString(in.target);
        // "/api/v1/orders?page=1" becomes the target "/orders?page=1" and, below, the path
        // "/orders".
        if (target.startsWith(basePath)) target = target.mid(basePath.size());
        request.target = target;
        request.path = target.section(QLatin1Char('?'), 0, 0);
        for (const auto& [name, value] : in.headers)
            request.headers.insert(QByteArray::fromStdString(name).toLower(),
                                   QByteArray::fromStdString(value));
        request.body = QByteArray::fromStdString(in.body);

        Reply reply;
        {
            std::unique_lock lock(mutex);
            // Recorded before any wait, so a test can see a request whose answer is still held.
            // The waits below release the mutex, which lets other requests arrive meanwhile.
            requests.append(request);
            reply = pick(request.method, request.target, request.path);
            changed.notify_all();
            if (!reply.afterPath.isEmpty())
                changed.wait_for(lock, std::chrono::minutes(1), [this, &reply] {
                    // The request being answered counts too: with a count of 2 on its own method
                    // and path, it waits for one more. The method is compared exactly here,
                    // without the upper-casing of key().
                    return stopping || std::count_if(requests.cbegin(), requests.cend(),
                                                     [&reply](const Request& r) {
                                                         return r.method == reply.afterMethod &&
                                                                r.path == reply.afterPath;
                                                     }) >= reply.afterCount;
                });
            if (!reply.gate.isEmpty())
                changed.wait_for(lock, std::chrono::minutes(1), [this, &reply] {
                    return stopping || opened.contains(reply.gate);
                });
            // The delay starts only after the holds above have ended. Its condition looks at
            // `stopping` alone, so notifications for other requests do not shorten it.
            if (reply.delayMs > 0)
                changed.wait_for(lock, std::chrono::milliseconds(reply.delayMs),
                                 [this] { return stopping; });
            // Counted before anything is written, so the client may not have received the answer
            // yet when the count rises.
            ++answered;
            changed.notify_all();
        }

        if (reply.dropped) {
            closeConnectionFrom(port, in.remote_port);
            return;
        }
        out.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            out.set_header(name.toStdString(), value.toStdString());
        const std::string contentType = reply.contentType.toStdString();
        if (reply.broken) {
            const std::string body = reply.body.toStdString();
            // The full size is announced but only half is written, 5 bytes of 11 for example, so
            // the client can tell that the body is incomplete. The body is captured by copy
            // because the provider runs after this function has returned.
            out.set_content_provider(body.size(), contentType,
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) sink.write(body.data(), body.size() / 2);
                                         // Ending the provider early makes the server drop the
                                         // connection.
                                         return false;
                                     });
        } else if (!reply.body.isEmpty() || !contentType.empty()) {
            out.set_content(reply.body.toStdString(), contentType);
        }
    }
};

FakeBillbee::FakeBillbee(std::function<double()> clock)
    : state(std::make_unique<State>(std::make_unique<httplib::Server>())) {
    start(std::move(clock));
}

FakeBillbee::FakeBillbee(Tls tls, std::function<double()> clock)
    : state(std::make_unique<State>(std::make_unique<httplib::SSLServer>(
          tls.certificateFile.toLocal8Bit().constData(), tls.keyFile.toLocal8Bit().constData()))) {
    if (!state->server.is_valid())
        throw std::runtime_error("fake Billbee: unusable TLS certificate or key");
    state->tls = true;
    start(std::move(clock));
}

void FakeBillbee::start(std::function<double()> clock) {
    // An empty function selects the steady clock.
    state->clock = clock ? std::move(clock) : steadySeconds;
    auto handler = [s = state.get()](const httplib::Request& in, httplib::Response& out) {
        s->handle(in, out);
    };
    const std::string any = ".*";
    state->server.Get(any, handler);
    state->server.Post(any, handler);
    state->server.Put(any, handler);
    state->server.Patch(any, handler);
    state->server.Delete(any, handler);
    // One request per connection: nothing idles in a keep-alive wait when the server stops.
    state->server.set_keep_alive_max_count(1);
    // Binding happens here and not on the thread, so the port is known, and a failure can throw,
    // before there is a thread to join.
    state->port = state->server.bind_to_any_port("127.0.0.1");
    if (state->port <= 0) throw std::runtime_error("fake Billbee: no loopback port");
    state->thread = std::thread([s = state.get()] { s->server.listen_after_bind(); });
    while (!state->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBillbee::~FakeBillbee() {
    {
        // Wakes the held handlers first. Otherwise the join below could wait up to a minute for
        // each hold still running.
        std::lock_guard lock(state->mutex);
        state->stopping = true;
        state->changed.notify_all();
    }
    state->server.stop();
    if (state->thread.joinable()) state->thread.join();
}

int FakeBillbee::port() const {
    return state->port;
}

QUrl FakeBillbee::baseUrl() const {
    const QString scheme = state->tls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(scheme + QStringLiteral("://127.0.0.1:%1").arg(state->port) + basePath);
}

BillbeeSettings FakeBillbee::settings(int requestTimeoutMs) const {
    BillbeeSettings settings;
    settings.baseUrl = baseUrl();
    settings.statusPageHost = QStringLiteral("status.example.test");
    settings.requestTimeoutMs = requestTimeoutMs;
    return settings;
}

// Replaces an earlier standing answer for the same key. A request already being held keeps the
// reply it picked.
void FakeBillbee::answer(const QString& method, const QString& target, Reply reply) {
    std::lock_guard lock(state->mutex);
    state->standing.insert(key(method, target), std::move(reply));
}

void FakeBillbee::enqueue(const QString& method, const QString& target, Reply reply) {
    std::lock_guard lock(state->mutex);
    state->queued[key(method, target)].push_back(std::move(reply));
}

// Gates close again as well, so a reply still held at one needs a new open(). A reply waiting for
// a number of requests counts again from zero.
void FakeBillbee::reset() {
    std::lock_guard lock(state->mutex);
    state->standing.clear();
    state->queued.clear();
    state->requests.clear();
    state->opened.clear();
}

void FakeBillbee::open(const QString& gate) {
    std::lock_guard lock(state->mutex);
    state->opened.insert(gate);
    state->changed.notify_all();
}

int FakeBillbee::answered() const {
    std::lock_guard lock(state->mutex);
    return state->answered;
}

QList<Request> FakeBillbee::requests() const {
    std::lock_guard lock(state->mutex);
    return state->requests;
}

// Counts the requests recorded since the last reset, answered or not, and returns false when the
// time runs out first.
bool FakeBillbee::waitForRequests(int n, int timeoutMs) const {
    std::unique_lock lock(state->mutex);
    return state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return state->requests.size() >= n; });
}

} // namespace fake
