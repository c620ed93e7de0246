#include "app/SingleInstance.h"

#include "model/SystemErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request names the mode of the start that sends it; an older start sends no mode and is
// a real one.
const QByteArray showRequest = "show\n";
const QByteArray showDemoRequest = "show demo\n";

QByteArray requestOf(SingleInstance::Mode mode) {
    return mode == SingleInstance::Mode::demo ? showDemoRequest : showRequest;
}

QString keyOf(const QString& dataFolder) {
    const QByteArray hash =
        QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("stapelmaus-") + QString::fromLatin1(hash.toHex().left(16));
}

// The folder in the shared temporary folder, made for this user alone; anything else there
// (a link, a folder of another user or one others may enter) could hand the lock and the
// socket to someone else. Why it cannot be used, in German; nothing when it can.
std::optional<QString> sharedFolderRefusal(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const bool made = ::mkdir(native.constData(), 0700) == 0;
    if (!made && errno != EEXIST)
        return QStringLiteral("%1 ließ sich nicht anlegen (%2)")
            .arg(path, SystemErrors::text(errno));
    // A strict umask (0177) takes the owner's own search right away, and the folder would not
    // read as ours alone: a folder made here gets its mode outright.
    if (made && ::chmod(native.constData(), 0700) != 0)
        return QStringLiteral("%1 ließ sich nicht anlegen (%2)")
            .arg(path, SystemErrors::text(errno));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return QStringLiteral("%1 ist nicht lesbar (%2)").arg(path, SystemErrors::text(errno));
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("%1 ist kein Ordner").arg(path);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 gehört einem anderen Benutzer").arg(path);
    if ((info.st_mode & 07777) != 0700)
        return QStringLiteral("%1 ist auch für andere Benutzer offen").arg(path);
    return std::nullopt;
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, const QString& runtimeFolder,
                               QObject* parent)
    : QObject(parent)
    , socketPath_(QDir(runtimeFolder).filePath(keyOf(dataFolder) + QStringLiteral(".socket")))
    , lock_(QDir(runtimeFolder).filePath(keyOf(dataFolder) + QStringLiteral(".lock"))) {
    QDir().mkpath(runtimeFolder);
    lock_.setStaleLockTime(0); // only a lock whose process is gone is stale
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

SingleInstance::~SingleInstance() {
    server_.close();
}

std::unique_ptr<SingleInstance> SingleInstance::forThisUser(QObject* parent) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/Stapelmaus");
    if (runtime.isEmpty()) return inSharedFolder(data, QDir::tempPath(), parent);
    return std::make_unique<SingleInstance>(data, runtime, parent);
}

std::unique_ptr<SingleInstance> SingleInstance::inSharedFolder(const QString& dataFolder,
                                                               const QString& temporaryFolder,
                                                               QObject* parent) {
    const QString runtime =
        QDir(temporaryFolder)
            .filePath(QStringLiteral("stapelmaus-runtime-") + QString::number(::geteuid()));
    const auto refusal = sharedFolderRefusal(runtime);
    auto instance = std::make_unique<SingleInstance>(dataFolder, runtime, parent);
    if (refusal) instance->refusal_ = *refusal;
    return instance;
}

bool SingleInstance::hold() {
    return refusal_.isEmpty() && lock_.tryLock(0);
}

QString SingleInstance::otherModeRuns(Mode mode) {
    return mode == Mode::demo
               ? QStringLiteral("Die Stapelmaus läuft schon mit deinen echten Bestellungen. Die "
                                "Demo startet erst, wenn du sie beendet hast.")
               : QStringLiteral("Die Stapelmaus läuft schon als Demo – dort geht nichts an "
                                "Billbee. Beende die Demo und starte die Stapelmaus dann neu.");
}

SingleInstance::Claim SingleInstance::claim(Mode mode) {
    mode_ = mode;
    if (!refusal_.isEmpty()) return Claim::failed;
    // The lock decides who is first; the socket only carries the request. A holder that is
    // still starting may not listen yet, so the request is tried for a few seconds.
    QElapsedTimer waited;
    waited.start();
    while (!lock_.tryLock(0)) {
        if (lock_.error() != QLockFile::LockFailedError) {
            return Claim::failed;
        }
        if (const auto answered = askRunningInstance(mode)) {
            return *answered;
        }
        if (waited.elapsed() > 5000) {
            return Claim::failed;
        }
        QThread::msleep(100);
    }
    QLocalServer::removeServer(socketPath_); // left by a holder that crashed
    if (!server_.listen(socketPath_)) {
        // Without the socket a second start cannot reach us; we still own the data folder.
        return Claim::first;
    }
    return Claim::first;
}

std::optional<SingleInstance::Claim> SingleInstance::askRunningInstance(Mode mode) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(500)) {
        return std::nullopt;
    }
    socket.write(requestOf(mode));
    if (!socket.waitForBytesWritten(1000)) {
        return std::nullopt;
    }
    // The reply says the request was taken, not only delivered.
    if (!socket.waitForReadyRead(2000)) {
        return std::nullopt;
    }
    const QByteArray reply = socket.readAll();
    if (reply.startsWith("ok")) return Claim::handedOver;
    if (reply.startsWith("other")) return Claim::otherMode;
    return std::nullopt;
}

void SingleInstance::answer() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                return;
            }
            const QByteArray request = socket->readLine();
            if (request == requestOf(mode_)) {
                socket->write("ok\n");
                socket->flush();
                emit activationRequested();
            } else if (request == showRequest || request == showDemoRequest) {
                socket->write("other\n");
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}
