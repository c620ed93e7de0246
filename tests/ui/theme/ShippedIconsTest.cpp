// The package installs only the symbols listed in resources/icons.list, so every symbol the
// code names must be on that list, and nothing on it may go unused.
#include "ui/theme/BrandIcon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString source = QStringLiteral(STAPELMAUS_SOURCE_DIR);

QString iconFile(const QString& symbol) {
    const QString name = BrandIcon::phosphorName(symbol);
    return (name.endsWith(QStringLiteral("-fill")) ? QStringLiteral("fill/")
                                                   : QStringLiteral("regular/")) +
           name + QStringLiteral(".svg");
}

// The icon files of the symbols the windows' code names: every text literal of src/ui and
// src/app that is a symbol of the whole set (under its own or the code base's name), except
// where it names a widget for the tests. BrandIcon's own table is not a use.
QSet<QString> namedInTheCode(const QString& wholeSet) {
    static const QRegularExpression literal(
        QStringLiteral(R"re(QStringLiteral\("([a-z0-9.-]+)"\))re"));
    static const QRegularExpression objectName(QStringLiteral(R"re(setObjectName\(\s*$)re"));
    QSet<QString> files;
    for (const char* folder : {"/src/ui", "/src/app"}) {
        QDirIterator it(source + QString::fromLatin1(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QStringLiteral("/BrandIcon.cpp"))) continue;
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto& match : literal.globalMatch(text)) {
                const QString before = text.left(match.capturedStart()).right(40);
                if (objectName.match(before).hasMatch()) continue;
                const QString candidate = iconFile(match.captured(1));
                if (QFile::exists(wholeSet + QLatin1Char('/') + candidate)) files.insert(candidate);
            }
        }
    }
    return files;
}

QSet<QString> shipped() {
    QFile list(source + QStringLiteral("/resources/icons.list"));
    EXPECT_TRUE(list.open(QIODevice::ReadOnly));
    QSet<QString> files;
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QString entry = QString::fromUtf8(line).trimmed();
        if (!entry.isEmpty() && !entry.startsWith(QLatin1Char('#'))) files.insert(entry);
    }
    return files;
}

TEST(ShippedIcons, EverySymbolTheCodeNamesIsShippedAndNoOther) {
    const QString wholeSet = source + QStringLiteral("/resources/icons");
    if (!QFile::exists(wholeSet + QStringLiteral("/regular/printer.svg")))
        GTEST_SKIP() << "icon set not fetched (scripts/assets)";
    const QSet<QString> named = namedInTheCode(wholeSet);
    const QSet<QString> listed = shipped();
    // The scan finds the symbols of every kind of place: a button, a pane's table, a pixmap.
    for (const char* known : {"regular/printer.svg", "regular/trash.svg", "fill/users-fill.svg",
                              "regular/list-checks.svg", "regular/square.svg"})
        EXPECT_TRUE(named.contains(QString::fromLatin1(known))) << known;
    // Object names and JSON keys that happen to be symbol names are no use of the symbol.
    for (const char* notUsed : {"regular/note.svg", "regular/key.svg", "regular/hash.svg"})
        EXPECT_FALSE(named.contains(QString::fromLatin1(notUsed))) << notUsed;
    for (const QString& missing : named - listed)
        ADD_FAILURE() << "named in the code but not shipped: " << qPrintable(missing);
    for (const QString& unused : listed - named)
        ADD_FAILURE() << "shipped but named nowhere: " << qPrintable(unused);
    for (const QString& file : listed)
        EXPECT_TRUE(QFile::exists(wholeSet + QLatin1Char('/') + file)) << qPrintable(file);
}

} // namespace
