// The real executable, started as a separate process for its command-line modes.
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Finished {
    int status = -1;
    QString out;
};

Finished stapelmaus(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(
        QStringLiteral("QT_QPA_PLATFORM")); // the modes must manage without a display
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(STAPELMAUS_EXECUTABLE), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

QString pdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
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
