#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

// A home of the process's own, set up first thing in main(): HOME and the XDG folders point
// into a temporary folder that goes away at the end, so neither the tests nor the real
// program they start write the settings, the data folder or crash reports into the real home
// of the person running them. The runtime folder is fresh as well (mode 0700); a session bus
// that was only found through the old one keeps being found. A test program started by a
// test keeps the home its parent gave it: the parent looks there for what the child wrote.
class PrivateHome {
public:
    PrivateHome() {
        if (!qEnvironmentVariableIsEmpty(marker)) return;
        folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                  QStringLiteral("/stapelmaus-home.XXXXXX"));
        if (!folder_->isValid()) {
            std::fprintf(stderr, "no temporary home: %s\n", qPrintable(folder_->errorString()));
            std::abort();
        }
        const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !oldRuntime.isEmpty() &&
            QFileInfo::exists(QFile::decodeName(oldRuntime + "/bus"))) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + oldRuntime + "/bus");
        }
        qputenv("HOME", QFile::encodeName(folder_->path()));
        qputenv(marker, QFile::encodeName(folder_->path()));
        const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", ".config"},
                                                               {"XDG_DATA_HOME", ".local/share"},
                                                               {"XDG_STATE_HOME", ".local/state"},
                                                               {"XDG_CACHE_HOME", ".cache"},
                                                               {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& [name, relative] : folders) {
            const QString path = folder_->filePath(QString::fromLatin1(relative));
            QDir().mkpath(path);
            qputenv(name, QFile::encodeName(path));
        }
        ::chmod(QFile::encodeName(folder_->filePath(QStringLiteral("runtime"))).constData(), 0700);
    }

private:
    // Set for the processes a test program starts: the home of the test program at the top.
    static constexpr const char* marker = "STAPELMAUS_TEST_HOME";
    std::unique_ptr<QTemporaryDir> folder_;
};
