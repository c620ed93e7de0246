#include "model/PrivateFolders.h"

#include "model/SafeFile.h"

#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>

namespace PrivateFolders {

namespace {

// The folders above `path` that are missing, made from the top down.
void makeAbove(const QString& path) {
    const QString parent = QFileInfo(path).path();
    if (parent == path || parent.isEmpty()) return;
    struct stat info {};
    if (::lstat(SafeFile::encodeName(parent).constData(), &info) == 0 || errno != ENOENT) return;
    makeAbove(parent);
    SafeFile::privateFolder(parent);
}

} // namespace

bool make(const QString& path) {
    makeAbove(path);
    return SafeFile::privateFolder(path);
}

} // namespace PrivateFolders
