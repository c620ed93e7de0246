#pragma once

#include "printing/Printing.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Stand-ins for a print scheduler that is missing or silent, for as long as they live. libcups
// reads CUPS_SERVER once per thread: code that must see the stand-in runs on a fresh thread or
// in a child process.
namespace schedulers {

// Points the print tools at a scheduler that is not there.
struct Missing {
    QByteArray saved = qgetenv("CUPS_SERVER");
    Missing() { qputenv("CUPS_SERVER", "/nonexistent/cups.sock"); }
    ~Missing() { qputenv("CUPS_SERVER", saved); }
};

// A scheduler that takes connections but never answers: a socket in a temporary folder that
// listens and never accepts. The print tools' time limit is short meanwhile.
struct Silent {
    QTemporaryDir dir;
    QByteArray saved = qgetenv("CUPS_SERVER");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    std::chrono::milliseconds limit = Printing::toolTimeLimit();

    Silent() {
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("cups.sock")));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, 8), 0);
        qputenv("CUPS_SERVER", path);
        Printing::setToolTimeLimit(std::chrono::milliseconds(500));
    }
    Silent(const Silent&) = delete;
    Silent& operator=(const Silent&) = delete;
    ~Silent() {
        Printing::setToolTimeLimit(limit);
        qputenv("CUPS_SERVER", saved);
        ::close(fd);
    }
};

// The silent stand-in, or the missing one, which answers at once that there is nothing.
struct SilentOrMissing {
    std::optional<Silent> silent;
    std::optional<Missing> missing;

    explicit SilentOrMissing(bool isSilent) {
        if (isSilent)
            silent.emplace();
        else
            missing.emplace();
    }
};

} // namespace schedulers
