/*
 * Asks the session's file manager over D-Bus to select a file, and falls back to opening the
 * file's folder when the bus is not connected or the call returns an error. Both ways end in
 * shown(), whose flag tells which one was taken.
 */
#include "store/LabelReveal.h"

#include "store/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

FileViewer::FileViewer(QDBusConnection bus, QString service, QObject* parent)
    : QObject(parent)
    , bus_(std::move(bus))
    , service_(std::move(service)) {
}

FileViewer& FileViewer::shared() {
    // Never deleted, so its destructor cannot run during static destruction, when Qt may already
    // be gone.
    static auto* instance = new FileViewer();
    return *instance;
}

void FileViewer::show(const QString& filePath) {
    if (!bus_.isConnected()) {
        openFolder(filePath);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service_, path, interfaceName, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // The viewer is both parent of the watcher and context of the connection, so deleting it drops
    // a pending answer and the lambda never sees a dangling this.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, filePath](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError()) {
                    openFolder(filePath);
                    return;
                }
                emit shown(filePath, true);
            });
}

void FileViewer::openFolder(const QString& filePath) {
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        log(QStringLiteral("Ordner konnte nicht geöffnet werden: ") + folder);
    // Sent even when the folder could not be opened; that failure goes only to the log.
    emit shown(filePath, false);
}
