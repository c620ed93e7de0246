#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The session's file manager (org.freedesktop.FileManager1 over D-Bus): opens a window that
// shows a file selected. When no file manager answers, the file's folder is opened with the
// desktop's default handler instead. Lives on the main thread; the call is asynchronous.
class FileViewer : public QObject {
    Q_OBJECT
public:
    static inline const QString standardService = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString path = QStringLiteral("/org/freedesktop/FileManager1");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.FileManager1");

    explicit FileViewer(QDBusConnection bus = QDBusConnection::sessionBus(),
                        QString service = standardService, QObject* parent = nullptr);

    // The object over the session bus, made on first use.
    static FileViewer& shared();

    // Shows the file (an absolute path) selected.
    void show(const QString& filePath);

signals:
    // The file manager took the call (true) or the folder was opened instead (false).
    void shown(const QString& filePath, bool inFileManager);

private:
    void openFolder(const QString& filePath);

    QDBusConnection bus_;
    QString service_;
};
