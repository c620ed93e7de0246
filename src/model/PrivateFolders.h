#pragma once

#include <QString>

namespace PrivateFolders {

// Makes the folder and every missing folder above it, each with mode 0700 set outright
// whatever the umask (a first start may find no ~/.local/share or ~/.config either), or closes
// an existing folder of this user to everyone else, as SafeFile::privateFolder does. Folders
// above it that exist stay as they are. Whether the folder is there.
bool make(const QString& path);

} // namespace PrivateFolders
