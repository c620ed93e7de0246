#pragma once

#include "support/ChildTests.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <sys/mount.h>

// A full disk for tests: a small file system mounted in a mount namespace of the test's own
// child, so the machine keeps its mounts whatever the child does.
namespace test_support {

// A small file system of its own at the path, filled up to the last byte by fill() and given
// room again by makeRoom(). Only in a mount namespace of its own (runInMountNamespace).
class SmallDisk {
public:
    explicit SmallDisk(QString path) : path_(std::move(path)) {
        QDir().mkpath(path_);
        // Never a mount the machine would see.
        if (QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt")) ==
            QFile::symLinkTarget(QStringLiteral("/proc/1/ns/mnt")))
            return;
        mounted_ = ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", 0,
                           "size=256k,mode=0700") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    void fill() {
        QFile filler(path_ + QStringLiteral("/.fuellung"));
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    void makeRoom() { QFile::remove(path_ + QStringLiteral("/.fuellung")); }

private:
    QString path_;
    bool mounted_ = false;
};

struct NamespaceRun {
    int exitCode = -1;
    QByteArray output;
    // No mount namespace could be made here (the output says why).
    bool skipped = false;
};

// Runs the disabled tests that match `filter` in a child of this test program that has a mount
// namespace of its own, where SmallDisk may mount.
inline NamespaceRun runInMountNamespace(const QString& filter) {
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) return {-1, "unshare is not installed", true};
    QProcess child;
    child.setProcessEnvironment(unsharded(QProcessEnvironment::systemEnvironment()));
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                          QStringLiteral("private"), QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_also_run_disabled_tests"),
                          QStringLiteral("--gtest_filter=") + filter});
    if (!child.waitForFinished(300000)) return {};
    NamespaceRun run{child.exitCode(), child.readAll()};
    run.skipped = run.exitCode != 0 && run.output.startsWith("unshare:");
    return run;
}

} // namespace test_support
