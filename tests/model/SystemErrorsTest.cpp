#include "model/SystemErrors.h"

#include "model/SafeFile.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <clocale>
#include <gtest/gtest.h>

namespace {

// The system's texts in English, as on a machine set to LANG=C.UTF-8.
class EnglishSystem : public ::testing::Test {
protected:
    void SetUp() override {
        const char* now = std::setlocale(LC_MESSAGES, nullptr);
        saved_ = now ? now : "C";
        ASSERT_NE(std::setlocale(LC_MESSAGES, "C.UTF-8"), nullptr);
    }
    void TearDown() override { std::setlocale(LC_MESSAGES, saved_.c_str()); }

private:
    std::string saved_;
};

} // namespace

TEST_F(EnglishSystem, CommonCausesSpeakGerman) {
    const struct {
        int error;
        const char* german;
    } cases[] = {
        {EACCES, "keine Berechtigung"},
        {EPERM, "keine Berechtigung"},
        {ENOENT, "Datei oder Ordner nicht gefunden"},
        {ENOSPC, "der Datenträger ist voll"},
        {EROFS, "der Datenträger ist schreibgeschützt"},
        {EISDIR, "ist ein Ordner"},
        {ELOOP, "zu viele Verknüpfungen"},
        {EBUSY, "Datei oder Gerät ist belegt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemErrors::text(c.error), QString::fromUtf8(c.german)) << c.error;
        EXPECT_EQ(SystemErrors::text(std::error_code(c.error, std::generic_category())),
                  QString::fromUtf8(c.german))
            << c.error;
    }
    // A rare cause keeps the system's own text rather than none.
    EXPECT_FALSE(SystemErrors::text(ECHILD).isEmpty());
}

// The failures as they happen, not only the table: a write into a folder that is gone, a
// write into a folder nobody may change, a file that cannot be opened.
TEST_F(EnglishSystem, FailedFileOperationsSayWhyInGerman) {
    QTemporaryDir dir;
    EXPECT_EQ(SafeFile::write(dir.filePath(QStringLiteral("gone/journal.json")), "[]"),
              QStringLiteral("Datei oder Ordner nicht gefunden"));

    QFile missing(dir.filePath(QStringLiteral("nowhere.json")));
    EXPECT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(SystemErrors::text(missing), QStringLiteral("Datei oder Ordner nicht gefunden"));

    QFile folder(dir.path());
    EXPECT_FALSE(folder.open(QIODevice::WriteOnly));
    EXPECT_EQ(SystemErrors::text(folder), QStringLiteral("ist ein Ordner"));

    const QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    special::Immutable mark(locked);
    if (!mark.ok()) GTEST_SKIP() << "the file system cannot mark a folder immutable";
    EXPECT_EQ(SafeFile::write(locked + QStringLiteral("/regeln.json"), "{}"),
              QStringLiteral("keine Berechtigung"));
}
