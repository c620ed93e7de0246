#include "model/SafeFile.h"

#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

} // namespace

// Whatever lies at the path, reading ends at once: nothing but a plain file within the limit
// is read, and a link is followed only when asked to.
TEST(SafeFile, ReadsOnlyPlainFilesWithinTheLimit) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    put(at("plain"), "{}");
    put(at("eleven"), "01234567890");
    ASSERT_TRUE(special::fifo(at("fifo")));
    ASSERT_TRUE(special::link(QStringLiteral("/dev/zero"), at("zero-link")));
    ASSERT_TRUE(special::link(at("plain"), at("plain-link")));
    ASSERT_TRUE(special::sparse(at("huge"), SafeFile::readLimit + 1));
    QDir().mkpath(at("folder"));
    const bool device = special::zeroDevice(at("device"));

    using R = SafeFile::ReadResult;
    using L = SafeFile::Links;
    struct Case {
        const char* name;
        L links;
        qint64 limit;
        R::Status status;
    };
    QList<Case> cases{
        {"plain", L::refuse, SafeFile::readLimit, R::ok},
        {"missing", L::refuse, SafeFile::readLimit, R::missing},
        {"fifo", L::refuse, SafeFile::readLimit, R::notRegular},
        {"fifo", L::follow, SafeFile::readLimit, R::notRegular},
        {"zero-link", L::refuse, SafeFile::readLimit, R::notRegular},
        {"zero-link", L::follow, SafeFile::readLimit, R::notRegular},
        {"plain-link", L::refuse, SafeFile::readLimit, R::notRegular},
        {"plain-link", L::follow, SafeFile::readLimit, R::ok},
        {"folder", L::follow, SafeFile::readLimit, R::notRegular},
        {"huge", L::refuse, SafeFile::readLimit, R::tooLarge},
        {"eleven", L::refuse, 10, R::tooLarge},
        {"eleven", L::refuse, 11, R::ok},
    };
    if (device) cases.append({"device", L::follow, SafeFile::readLimit, R::notRegular});
    for (const Case& c : cases) {
        const R result = SafeFile::read(at(c.name), c.links, c.limit);
        EXPECT_EQ(result.status, c.status) << c.name;
        if (c.status != R::ok) {
            EXPECT_TRUE(result.bytes.isEmpty()) << c.name;
            EXPECT_EQ(result.error.isEmpty(), c.status == R::missing) << c.name;
        }
    }
    EXPECT_EQ(SafeFile::read(at("plain-link"), L::follow).bytes, "{}");
    EXPECT_EQ(SafeFile::read(at("eleven"), L::refuse, 11).bytes, "01234567890");
}

// A write replaces only a plain file: a link stays a link and what it leads to is untouched,
// and a folder, FIFO or device is never replaced by a file.
TEST(SafeFile, WritesReplaceOnlyPlainFiles) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    put(at("elsewhere"), "fremd");
    ASSERT_TRUE(special::link(at("elsewhere"), at("link")));
    ASSERT_TRUE(special::link(at("nowhere"), at("dangling")));
    ASSERT_TRUE(special::fifo(at("fifo")));
    QDir().mkpath(at("folder"));
    const bool device = special::zeroDevice(at("device"));

    QStringList refused{"link", "dangling", "fifo", "folder"};
    if (device) refused << "device";
    for (const QString& name : refused) {
        const QString path = dir.filePath(name);
        const SafeFile::Stamp before = SafeFile::stampOf(path);
        const auto error = SafeFile::write(path, "neu");
        ASSERT_TRUE(error.has_value()) << name.toStdString();
        EXPECT_TRUE(error->contains(QStringLiteral("keine gewöhnliche Datei")));
        EXPECT_EQ(SafeFile::stampOf(path), before) << name.toStdString();
    }
    EXPECT_EQ(contentOf(at("elsewhere")), "fremd");
    EXPECT_FALSE(QFileInfo::exists(at("nowhere")));

    put(at("plain"), "alt");
    EXPECT_EQ(SafeFile::write(at("plain"), "neu"), std::nullopt);
    EXPECT_EQ(contentOf(at("plain")), "neu");
    EXPECT_EQ(SafeFile::write(at("fresh"), "neu"), std::nullopt);
    EXPECT_EQ(contentOf(at("fresh")), "neu");
}

// A write that really fails (a folder no one may add to, as on a read-only disk) says why
// and leaves the old file as it was.
TEST(SafeFile, AFailedWriteKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/journal.json");
    put(path, "alt");
    special::Immutable locked(folder);
    if (!locked.ok()) GTEST_SKIP() << "chattr +i is not available here";
    const auto error = SafeFile::write(path, "neu");
    locked.release();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(contentOf(path), "alt");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"journal.json"});
}

// A disk that fills up during the write (a file-size limit makes write(2) fail as on a full
// disk, also for root): the reason comes back, the old file stays, no temporary file is left.
TEST(SafeFile, ADiskThatFillsUpKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brunsel.json"));
    put(path, "alt");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error = SafeFile::write(path, QByteArray(4096, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldSignal);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(contentOf(path), "alt");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"brunsel.json"});
}

// Any bytes come back as they were; valid UTF-8 reads as the text it is.
TEST(SafeFile, FileNamesKeepTheirBytes) {
    const QByteArray names[] = {
        "journal.json",
        "Gr\xc3\xb6\xc3\x9f"
        "e.pdf",                // UTF-8
        "\xf0\x9f\x98\x80.pdf", // outside the basic plane
        "etikett-\xff.pdf",     // Latin-1 and stray bytes
        "\xe4\xf6\xfc",
        "\xc0\xaf",         // overlong
        "\xed\xa0\x80",     // an encoded surrogate
        "\xf4\x90\x80\x80", // beyond U+10FFFF
        "abc\xc3",          // cut off
        "\xed\xb2\x80\xff", // the escape's own code point, encoded
    };
    for (const QByteArray& name : names) {
        const QString text = SafeFile::decodeName(name);
        EXPECT_EQ(SafeFile::encodeName(text), name) << name.toHex().constData();
        if (QString::fromUtf8(name).toUtf8() == name) {
            EXPECT_EQ(text, QString::fromUtf8(name)) << name.toHex().constData();
        }
    }
}

// What a stamp tells apart: a rewrite of another size, a touch, a swap for another file.
TEST(SafeFile, StampsSeeEveryKindOfChange) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f"));
    EXPECT_FALSE(SafeFile::stampOf(path).exists);
    put(path, "eins");
    const SafeFile::Stamp first = SafeFile::stampOf(path);
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first, SafeFile::stampOf(path));
    EXPECT_EQ(SafeFile::read(path).stamp, first);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_NE(SafeFile::stampOf(path), first); // same size, other time

    const SafeFile::Stamp touched = SafeFile::stampOf(path);
    const QString other = dir.filePath(QStringLiteral("g"));
    put(other, "eins");
    QFile g(other);
    g.open(QIODevice::ReadWrite);
    g.setFileTime(QFileInfo(path).lastModified(), QFileDevice::FileModificationTime);
    g.close();
    QFile::remove(path);
    QFile::rename(other, path);
    EXPECT_NE(SafeFile::stampOf(path), touched); // same size and time, another file
}
