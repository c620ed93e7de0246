#include "printing/PackList.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace Printing {

namespace {

// A folder only this user can enter: made with mode 0700 (set outright, since a strict umask
// such as 0177 would take the owner's own search right), or an existing one that is a real
// folder (no link), owned by this user and closed to everyone else.
bool privateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) return ::chmod(native.constData(), 0700) == 0;
    if (errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

QString printFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir()) {
        const QString folder = runtime + QStringLiteral("/stapelmaus");
        if (privateFolder(folder)) return folder;
    }
    const QString folder =
        QDir::tempPath() + QStringLiteral("/stapelmaus-") + QString::number(::getuid());
    return privateFolder(folder) ? folder : QString();
}

} // namespace Printing
