/*
 * Checks the brand's colours, the lookup of asset files, the logo shared between threads, and the
 * fonts. The lookup test builds temporary folders of its own, while the logo and font tests work
 * on state the whole process shares. Fonts have to be registered before a family is asked for, and
 * what can be checked then depends on whether the font files are in the source tree.
 */
#include "ui/theme/Brand.h"

#include "assets/BrandAssets.h"
#include "ui/theme/BrandFont.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(Brand, FifteenColoursFromTheirEightBitValues) {
    const struct {
        QColor colour;
        const char* hex;
    } table[] = {
        {Brand::ink, "#241a2e"},         {Brand::inkSoft, "#5a5062"},
        {Brand::inkHover, "#3a2c47"},    {Brand::honey, "#e3a72f"},
        {Brand::honeyBright, "#fcd06a"}, {Brand::honeyTint, "#fdeab8"},
        {Brand::honeyInk, "#8f610a"},    {Brand::ivory, "#f4e9d3"},
        {Brand::page, "#fef9ef"},        {Brand::surface, "#fffdf8"},
        {Brand::line, "#e9dfcb"},        {Brand::ok, "#2f7d43"},
        {Brand::okBg, "#eef6ea"},        {Brand::alert, "#a64814"},
        {Brand::alertBg, "#fbebdd"},
    };
    for (const auto& row : table) {
        // name() gives "#rrggbb" in lower case and leaves out the alpha, which is why the alpha
        // has a check of its own.
        EXPECT_EQ(row.colour.name(), QString::fromLatin1(row.hex));
        EXPECT_EQ(row.colour.alpha(), 255) << row.hex;
        EXPECT_EQ(row.colour.spec(), QColor::Rgb) << row.hex;
    }
    // The red of ink is 0x24, which is 36. QColor keeps 16 bits a channel, 36 * 257 = 9252, and
    // 9252 / 65535 equals 36 / 255, so no tolerance is needed.
    EXPECT_EQ(Brand::ink.redF(), 36.0f / 255.0f);
    // 0.7 * 255 is 178.5, which rounds to 179; cutting it off would give 178.
    EXPECT_EQ(Brand::withOpacity(Brand::ivory, 0.7).alpha(), qRound(0.7 * 255));
    // rgb() reports full opacity whatever the alpha, so this compares the colour channels alone.
    EXPECT_EQ(Brand::withOpacity(Brand::ivory, 0.7).rgb(), Brand::ivory.rgb());
}

TEST(BrandAssets, FirstFolderHoldingTheFileWins) {
    QTemporaryDir installed;
    QTemporaryDir beside;
    ASSERT_TRUE(installed.isValid() && beside.isValid());
    QDir(beside.path()).mkpath(QStringLiteral("fonts"));
    // Opening for writing creates the empty file, but not its folder, hence mkpath first. The
    // temporary QFile closes at the end of the statement.
    QFile(beside.filePath(QStringLiteral("fonts/Fredoka.ttf"))).open(QIODevice::WriteOnly);
    QFile(beside.filePath(QStringLiteral("maus.png"))).open(QIODevice::WriteOnly);
    QFile(installed.filePath(QStringLiteral("maus.png"))).open(QIODevice::WriteOnly);
    const QStringList folders{installed.path(), beside.path()};

    // Both folders hold maus.png, so the order of the list alone decides.
    EXPECT_EQ(BrandAssets::locate(QStringLiteral("maus.png"), folders),
              installed.filePath(QStringLiteral("maus.png")));
    EXPECT_EQ(BrandAssets::locate(QStringLiteral("fonts/Fredoka.ttf"), folders),
              beside.filePath(QStringLiteral("fonts/Fredoka.ttf")));
    // A folder counts as found, like a file.
    EXPECT_EQ(BrandAssets::locate(QStringLiteral("fonts"), folders),
              beside.filePath(QStringLiteral("fonts")));
    EXPECT_EQ(BrandAssets::locate(QStringLiteral("Figtree.ttf"), folders), std::nullopt);
    EXPECT_EQ(BrandAssets::locate(QStringLiteral("maus.png"), {}), std::nullopt);
}

TEST(BrandAssets, InstalledDataFolderSitsBesideBin) {
    EXPECT_EQ(BrandAssets::installedDataFolder(QStringLiteral("/opt/sm/bin")),
              QStringLiteral("/opt/sm/share/stapelmaus"));
    EXPECT_EQ(BrandAssets::fontFamilies(),
              (QStringList{QStringLiteral("Fredoka"), QStringLiteral("Figtree")}));
}

TEST(BrandAssets, LogoIsLoadedOnceAndSharedAcrossThreads) {
    // The logo is committed with the sources, so the build tree always finds it.
    const std::optional<QImage>* seenByWorker = nullptr;
    QThread* worker = QThread::create([&] { seenByWorker = &BrandAssets::logo(); });
    worker->start();
    // Asked for before the wait, so that the two threads' first calls can overlap.
    const std::optional<QImage>& here = BrandAssets::logo();
    // seenByWorker may be read only after this wait, and the thread deleted only once it has
    // finished.
    worker->wait();
    delete worker;
    ASSERT_TRUE(here.has_value());
    EXPECT_FALSE(here->isNull());
    // Compares addresses: an equal copy of the picture would fail.
    EXPECT_EQ(seenByWorker, &here);
}

TEST(BrandFont, RegisteredFamiliesAreUsedWhenTheirFilesExist) {
    const bool filesPresent =
        QFile::exists(QStringLiteral(STAPELMAUS_SOURCE_DIR "/resources/fonts/Fredoka.ttf")) &&
        QFile::exists(QStringLiteral(STAPELMAUS_SOURCE_DIR "/resources/fonts/Figtree.ttf"));
    BrandAssets::registerFonts();
    if (!filesPresent) {
        // Fredoka may still be installed on the machine, so either answer is right as long as both
        // calls agree.
        EXPECT_EQ(BrandFont::hasDisplay(), BrandFont::familyAvailable(QStringLiteral("Fredoka")));
        GTEST_SKIP() << "font files not fetched (scripts/assets)";
    }
    ASSERT_TRUE(BrandFont::hasDisplay());
    ASSERT_TRUE(BrandFont::hasBody());
    const QFont display = BrandFont::display(20, QFont::DemiBold);
    // QFontInfo tells which font was really matched; the QFont would only repeat the family asked
    // for.
    EXPECT_EQ(QFontInfo(display).family(), QStringLiteral("Fredoka"));
    EXPECT_EQ(display.pixelSize(), 20);
    EXPECT_EQ(QFontInfo(BrandFont::body(13, QFont::Medium)).family(), QStringLiteral("Figtree"));
    // The separate cuts give a real medium weight rather than a thickened regular.
    EXPECT_EQ(QFontInfo(BrandFont::body(13, QFont::Medium)).weight(), QFont::Medium);
    EXPECT_EQ(QFontInfo(BrandFont::body(13, QFont::DemiBold)).weight(), QFont::DemiBold);
}

TEST(BrandFont, UnknownFamilyIsNotAvailable) {
    EXPECT_FALSE(BrandFont::familyAvailable(QStringLiteral("Keine Schrift Dieses Namens")));
}

} // namespace
