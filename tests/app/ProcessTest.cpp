// The real executable, started as a separate process for its command-line modes.
#include "RunStapelmaus.h"

#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString pdfText(const QString& path) {
    return toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

Finished stapelmaus(const QStringList& arguments) {
    return runStapelmaus(arguments, false);
}

TEST(Process, StampWritesTheStampedCopyOrSaysWhyNot) {
    QTemporaryDir dir;
    const QString label = dir.filePath(QStringLiteral("label.pdf"));
    {
        QPdfWriter writer(label);
        writer.setPageSize(QPageSize(QSizeF(101, 54), QPageSize::Millimeter));
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 400), QStringLiteral("DHL Paket"));
    }
    const QString copy = dir.filePath(QStringLiteral("kopie.pdf"));
    const Finished ok =
        stapelmaus({QStringLiteral("--stamp"), label, copy, QStringLiteral("MO-7")});
    EXPECT_EQ(ok.status, 0) << ok.out.toStdString();
    EXPECT_TRUE(ok.out.isEmpty());
    const QString text = pdfText(copy);
    EXPECT_TRUE(text.contains(QStringLiteral("MO-7"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DHL Paket")));

    const Finished failed =
        stapelmaus({QStringLiteral("--stamp"), dir.filePath(QStringLiteral("fehlt.pdf")), copy,
                    QStringLiteral("MO-8")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.out.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(failed.out.count(QLatin1Char('\n')), 1) << failed.out.toStdString();
    EXPECT_FALSE(pdfText(copy).contains(QStringLiteral("MO-8")));
}

} // namespace

namespace {

TEST(Process, CrashTestEndsAbnormallyAtOnce) {
    const Finished crashed =
        stapelmaus({QStringLiteral("--crash-test"), QStringLiteral("--stamp"), QStringLiteral("a"),
                    QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(crashed.status, -1);
    EXPECT_TRUE(crashed.out.isEmpty());
}

} // namespace
