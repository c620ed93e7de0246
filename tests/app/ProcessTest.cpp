// The real executable, started as a separate process for its command-line modes.
#include "RunStapelmaus.h"
#include "model/SafeFile.h"
#include "support/RowSets.h"
#include "support/SpecialFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString pdfText(const QString& path) {
    return toolOutput(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
}

// A one-page label as a carrier's would be.
void writeLabel(const QString& path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(101, 54), QPageSize::Millimeter));
    QPainter painter(&writer);
    painter.drawText(QPointF(200, 400), QStringLiteral("DHL Paket"));
}

Finished stapelmaus(const QStringList& arguments) {
    return runStapelmaus(arguments, false);
}

TEST(Process, StampWritesTheStampedCopyOrSaysWhyNot) {
    QTemporaryDir dir;
    const QString label = dir.filePath(QStringLiteral("label.pdf"));
    writeLabel(label);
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
    const QString notFound = QStringLiteral("Label-PDF nicht gefunden: %1.\n")
                                 .arg(dir.filePath(QStringLiteral("fehlt.pdf")));
    EXPECT_TRUE(failed.err.endsWith(u'\n' + notFound) || failed.err == notFound)
        << failed.err.toStdString();
    EXPECT_TRUE(failed.out.isEmpty());
    EXPECT_FALSE(pdfText(copy).contains(QStringLiteral("MO-8")));
}

// What --stamp and the pack list refuse, each with its message and the reason on standard
// error, an exit status of 1 (2 for a code that cannot be stamped) and nothing written: no
// wait on a FIFO or device, no read of a huge file, no write through a link or onto a device,
// no code on a page without a usable size, none that would not show or be cut.
class PdfModes : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(RowSets, PdfModes, test_support::rowSets());

TEST_P(PdfModes, RefuseWhatTheyCannotUse) {
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QString label = at("label.pdf");
    writeLabel(label);
    QFile source(label);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray pdf = source.readAll();
    const QRegularExpression mediaBox(QStringLiteral("/MediaBox\\s*\\[[^\\]]*\\]"));
    ASSERT_TRUE(mediaBox.match(QString::fromLatin1(pdf)).hasMatch());
    const auto withMediaBox = [&](const char* name, const QString& box) {
        QString text = QString::fromLatin1(pdf);
        text.replace(mediaBox, box);
        QFile out(at(name));
        out.open(QIODevice::WriteOnly);
        out.write(text.toLatin1());
    };
    withMediaBox("ohne-format.pdf", QStringLiteral("/Unbekannt [0 0 1 1]"));
    withMediaBox("null-format.pdf", QStringLiteral("/MediaBox [0 0 0 0]"));
    withMediaBox("riesen-format.pdf", QStringLiteral("/MediaBox [0 0 99999 99999]"));
    ASSERT_TRUE(special::fifo(at("fifo.pdf")));
    ASSERT_TRUE(special::link(QStringLiteral("/dev/zero"), at("null.pdf")));
    {
        QFile precious(at("wichtig.pdf"));
        precious.open(QIODevice::WriteOnly);
        precious.write("wichtig");
    }
    ASSERT_TRUE(special::link(at("wichtig.pdf"), at("link.pdf")));
    ASSERT_TRUE(special::fifo(at("fifo-out.pdf")));
    QDir().mkpath(at("ordner.pdf"));

    ASSERT_TRUE(special::sparse(at("riesig.pdf"), qint64(3) * 1024 * 1024 * 1024));
    QDir().mkpath(at("gesperrt"));
    special::Immutable locked(at("gesperrt"));

    const QString fresh = at("neu.pdf");
    const QString notPlain =
        QStringLiteral("keine gewöhnliche Datei (Verknüpfung, Ordner oder Gerät)");
    const QString notCopied = QStringLiteral("Label-Kopie konnte nicht angelegt werden: ");
    const auto notListed = [](const QString& path) {
        return QStringLiteral("Packliste konnte nicht nach „%1“ geschrieben werden: ").arg(path);
    };
    struct Case {
        const char* what;
        QStringList arguments;
        QString message;
        QString untouched; // the output, which must be as before
        int status = 1;
    };
    {
        QFile text(at("text.pdf"));
        text.open(QIODevice::WriteOnly);
        text.write("Lieferschein, kein PDF");
    }
    const QString unfitCode = QStringLiteral("Der Packcode lässt sich nicht stempeln: ");
    QList<Case> cases = {
        {"missing media box",
         {"--stamp", at("ohne-format.pdf"), fresh, "MO-1"},
         "Label-PDF hat kein brauchbares Seitenformat.",
         fresh},
        {"zero media box",
         {"--stamp", at("null-format.pdf"), fresh, "MO-1"},
         "Label-PDF hat kein brauchbares Seitenformat.",
         fresh},
        {"huge media box",
         {"--stamp", at("riesen-format.pdf"), fresh, "MO-1"},
         "Label-PDF hat kein brauchbares Seitenformat.",
         fresh},
        {"FIFO as input",
         {"--stamp", at("fifo.pdf"), fresh, "MO-1"},
         "Label-PDF ist nicht lesbar: keine gewöhnliche Datei.",
         fresh},
        {"link to /dev/zero as input",
         {"--stamp", at("null.pdf"), fresh, "MO-1"},
         "Label-PDF ist nicht lesbar: keine gewöhnliche Datei.",
         fresh},
        {"3 GB input",
         {"--stamp", at("riesig.pdf"), fresh, "MO-1"},
         "Label-PDF ist nicht lesbar: größer als 512 MB.",
         fresh},
        {"link as output",
         {"--stamp", label, at("link.pdf"), "MO-1"},
         notCopied + notPlain + u'.',
         at("wichtig.pdf")},
        {"FIFO as output",
         {"--stamp", label, at("fifo-out.pdf"), "MO-1"},
         notCopied + notPlain + u'.',
         at("fifo-out.pdf")},
        {"device as output",
         {"--stamp", label, "/dev/null", "MO-1"},
         notCopied + notPlain + u'.',
         "/dev/null"},
        {"text file as input",
         {"--stamp", at("text.pdf"), fresh, "MO-1"},
         "Label-PDF ist nicht lesbar: keine PDF-Datei.",
         fresh},
        {"zero-width space in the code",
         {"--stamp", label, fresh, QStringLiteral("MO-\u200B1")},
         unfitCode + "er enthält ein unsichtbares Zeichen oder Steuerzeichen (U+200B).",
         fresh,
         2},
        {"control character in the code",
         {"--stamp", label, fresh, QStringLiteral("MO-\u001B1")},
         unfitCode + "er enthält ein unsichtbares Zeichen oder Steuerzeichen (U+001B).",
         fresh,
         2},
        {"code of only a Hangul filler",
         {"--stamp", label, fresh, QStringLiteral("\u3164")},
         unfitCode + "er enthält ein Zeichen, das nichts oder nicht sich selbst druckt (U+3164).",
         fresh,
         2},
        {"code of two blank braille patterns",
         {"--stamp", label, fresh, QStringLiteral("\u2800\u2800")},
         unfitCode + "er enthält ein Zeichen, das nichts oder nicht sich selbst druckt (U+2800).",
         fresh,
         2},
        {"variation selector in the code",
         {"--stamp", label, fresh, QStringLiteral("MO-\uFE0F1")},
         unfitCode + "er enthält ein Zeichen, das nichts oder nicht sich selbst druckt (U+FE0F).",
         fresh,
         2},
        {"grapheme joiner in the code",
         {"--stamp", label, fresh, QStringLiteral("MO-\u034F1")},
         unfitCode + "er enthält ein Zeichen, das nichts oder nicht sich selbst druckt (U+034F).",
         fresh,
         2},
        {"code of 20 emoji",
         {"--stamp", label, fresh, QString(QStringLiteral("\U0001F4E6")).repeated(20)},
         unfitCode + "er enthält mehr als ein Emoji; mehr als eines passt nicht aufs Label.",
         fresh,
         2},
        {"code of 3,000 characters",
         {"--stamp", label, fresh, QString(3000, u'M')},
         unfitCode + "er ist 3000 Zeichen lang, höchstens 40 passen aufs Label.",
         fresh,
         2},
        {"folder as pack list",
         {"--packlist", at("ordner.pdf"), "--packlist-monochrome"},
         notListed(at("ordner.pdf")) + notPlain + u'.',
         at("ordner.pdf")},
        {"link as pack list",
         {"--packlist", at("link.pdf"), "--packlist-monochrome"},
         notListed(at("link.pdf")) + notPlain + u'.',
         at("wichtig.pdf")},
    };
    // Not even root may add a file to an immutable folder, as on a read-only disk.
    if (locked.ok()) {
        cases.push_back(Case{"output in a read-only folder",
                             {"--stamp", label, at("gesperrt/kopie.pdf"), "MO-1"},
                             notCopied + QStringLiteral("keine Berechtigung."),
                             at("gesperrt/kopie.pdf")});
        cases.push_back(
            Case{"pack list in a read-only folder",
                 {"--packlist", at("gesperrt/liste.pdf"), "--packlist-monochrome"},
                 notListed(at("gesperrt/liste.pdf")) + QStringLiteral("keine Berechtigung."),
                 at("gesperrt/liste.pdf")});
    }
    for (qsizetype row = 0; row < cases.size(); ++row) {
        if (!test_support::inRowSet(int(row), GetParam())) continue;
        const Case& c = cases[row];
        SCOPED_TRACE(c.what);
        const SafeFile::Stamp before = SafeFile::stampOf(c.untouched);
        const Finished run = stapelmaus(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // Qt may say something of its own before.
        EXPECT_TRUE(run.err == c.message + u'\n' || run.err.endsWith(u'\n' + c.message + u'\n'))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(SafeFile::stampOf(c.untouched), before);
    }
    locked.release();
    QFile precious(at("wichtig.pdf"));
    precious.open(QIODevice::ReadOnly);
    EXPECT_EQ(precious.readAll(), "wichtig");
}

// File names are bytes: a name that is not UTF-8 is read and written under its own name.
TEST(Process, NamesThatAreNotUtf8KeepTheirBytes) {
    QTemporaryDir dir;
    const QByteArray input = "etikett-\xff.pdf", output = "kopie-\xe4\xfe.pdf";
    writeLabel(dir.filePath(QStringLiteral("quelle.pdf")));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // QTemporaryDir cannot name these files to remove them.
    struct RemoveByBytes {
        QByteArray a, b;
        ~RemoveByBytes() {
            ::unlink(a.constData());
            ::unlink(b.constData());
        }
    } const removeAtEnd{folder + input, folder + output};
    ASSERT_EQ(::rename((folder + "quelle.pdf").constData(), (folder + input).constData()), 0);
    const Finished run = runStapelmausBytes({"--stamp", input, output, "MO-9"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat((folder + output).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_GT(info.st_size, 0);
}

} // namespace

namespace {

TEST(Process, CrashTestEndsAbnormallyAtOnce) {
    const Finished crashed =
        stapelmaus({QStringLiteral("--crash-test"), QStringLiteral("--stamp"), QStringLiteral("a"),
                    QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(crashed.status, -1);
    EXPECT_TRUE(crashed.out.isEmpty());
    // Its report lands in the test's own home, never in the home of whoever runs the tests.
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_TRUE(home.startsWith(QDir::tempPath() + QStringLiteral("/stapelmaus-home.")))
        << home.toStdString();
    const QDir reports(qEnvironmentVariable("XDG_STATE_HOME") +
                       QStringLiteral("/Stapelmaus/DiagnosticReports"));
    EXPECT_TRUE(reports.absolutePath().startsWith(home + QLatin1Char('/')));
    EXPECT_FALSE(reports.entryList(QDir::Files).isEmpty());
}

} // namespace

namespace {

// The probes only read: they create no data folder and leave the predecessor's folder where
// it is; no mode creates the crash-report folder before there is a report.
TEST(Process, TheProbesChangeNothingLocally) {
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data"));
    const QString state = home.filePath(QStringLiteral("state"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/Brunsel")));
    for (const char* probe : {"--probe-dims", "--probe-history"}) {
        const Finished done = runStapelmaus(
            {QString::fromLatin1(probe)}, false,
            {{QStringLiteral("XDG_DATA_HOME"), data}, {QStringLiteral("XDG_STATE_HOME"), state}});
        EXPECT_NE(done.status, -1) << probe;
        EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Brunsel")})
            << probe;
        EXPECT_FALSE(QFileInfo::exists(state)) << probe;
    }
}

} // namespace

namespace {

// "--help", "--version" and a refused start answer before the application exists: no
// display is needed, and neither the data folder nor a crash report nor the settings appear.
class HelpVersionAndRefusals : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(RowSets, HelpVersionAndRefusals, test_support::rowSets());

TEST_P(HelpVersionAndRefusals, NeedNoDisplayAndTouchNoFolder) {
    const struct {
        QStringList arguments;
        int status;
        const char* out;
        const char* err;
    } table[] = {
        {{QStringLiteral("--help")}, 0, "--packlist-fixture <ein.json> <aus.pdf>", nullptr},
        {{QStringLiteral("--version")}, 0, "Stapelmaus " STAPELMAUS_TEST_VERSION, nullptr},
        {{QStringLiteral("--bunt")}, 2, nullptr, "unbekannter Schalter „--bunt“"},
        {{QStringLiteral("--packlist"), QStringLiteral("--demo")},
         2,
         nullptr,
         "„--packlist“ braucht ein Ausgabe-PDF"},
        {{QStringLiteral("--onboarding")}, 2, nullptr, "nur zusammen mit „--demo“"},
        {{QStringLiteral("--stamp"), QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QString()},
         2,
         nullptr,
         "„--stamp“ braucht einen Code, der nicht leer ist."},
        {{QStringLiteral("--stamp"), QStringLiteral("a.pdf"), QStringLiteral("b.pdf")},
         2,
         nullptr,
         "„--stamp“ braucht Eingabe-PDF, Ausgabe-PDF und Code."},
    };
    for (int index = 0; index < int(std::size(table)); ++index) {
        if (!test_support::inRowSet(index, GetParam())) continue;
        const auto& row = table[index];
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir home;
        const Finished done =
            runStapelmaus(row.arguments, false,
                          {{QStringLiteral("HOME"), home.path()},
                           {QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config")},
                           {QStringLiteral("XDG_DATA_HOME"), home.filePath("data")},
                           {QStringLiteral("XDG_STATE_HOME"), home.filePath("state")},
                           {QStringLiteral("XDG_CACHE_HOME"), home.filePath("cache")}});
        EXPECT_EQ(done.status, row.status) << done.err.toStdString();
        if (row.out) {
            EXPECT_TRUE(done.out.contains(QString::fromUtf8(row.out))) << done.out.toStdString();
            EXPECT_TRUE(done.err.isEmpty()) << done.err.toStdString();
        } else {
            EXPECT_TRUE(done.out.isEmpty()) << done.out.toStdString();
            EXPECT_TRUE(done.err.contains(QString::fromUtf8(row.err))) << done.err.toStdString();
            // The refusal shows how it is done right.
            EXPECT_TRUE(done.err.contains(QStringLiteral("Aufruf: stapelmaus")));
        }
        EXPECT_EQ(
            QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }
}

} // namespace

namespace {

// Without a display, or with one that cannot be reached (a display without a server, Wayland
// without Qt's plugin, an unknown platform), the renders and the modes without windows run
// without one and end as they would beside them; what needs the packing station says so and
// ends with 2. None of them aborts, so no crash report appears.
class StartsWithoutADisplay : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(RowSets, StartsWithoutADisplay, test_support::rowSets());

TEST_P(StartsWithoutADisplay, AnswerInsteadOfAborting) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("aus.pdf"));
    const QString label = dir.filePath(QStringLiteral("label.pdf"));
    writeLabel(label);
    const QString stamped = dir.filePath(QStringLiteral("gestempelt.pdf"));
    // No server listens there.
    const QMap<QString, QString> deadDisplay{{QStringLiteral("DISPLAY"), QStringLiteral(":59873")}};
    const QMap<QString, QString> waylandWithoutPlugin{
        {QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("stapelmaus-keine-sitzung")}};
    const QMap<QString, QString> unknownPlatform{
        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("foo")}};
    const struct {
        QStringList arguments;
        QMap<QString, QString> environment;
        int status;
        const char* err;
    } table[] = {
        {{QStringLiteral("--packlist-fixture"), dir.filePath(QStringLiteral("nope.json")), pdf},
         {},
         1,
         "nope.json nicht gefunden"},
        // Every picture fails (nothing listens on port 9): the list is drawn with placeholders.
        {{QStringLiteral("--packlist-http-stress"), QStringLiteral("http://127.0.0.1:9/"), pdf},
         {},
         0,
         nullptr},
        {{QStringLiteral("-platform")}, {}, 2, "„-platform“ braucht einen Wert."},
        {{}, {}, 2, "Keine Anzeige gefunden"},
        {{QStringLiteral("--demo")}, {}, 2, "Keine Anzeige gefunden"},
        {{}, {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}}, 2, "Keine Anzeige"},
        {{}, deadDisplay, 2, "Keine Anzeige erreichbar (versucht: xcb)."},
        {{QStringLiteral("--demo")}, deadDisplay, 2, "Keine Anzeige erreichbar (versucht: xcb)."},
        {{QStringLiteral("--packlist-fixture"), dir.filePath(QStringLiteral("nope.json")), pdf},
         deadDisplay,
         1,
         "Fixture konnte nicht gelesen werden"},
        {{}, waylandWithoutPlugin, 2, "Keine Anzeige erreichbar (versucht: wayland, xcb)."},
        {{}, unknownPlatform, 2, "Keine Anzeige erreichbar (versucht: foo)."},
        {{QStringLiteral("-platform"), QStringLiteral("foo")},
         {},
         2,
         "Keine Anzeige erreichbar (versucht: foo)."},
        {{QStringLiteral("--stamp"), label, stamped, QStringLiteral("MO-9")},
         unknownPlatform,
         0,
         nullptr},
    };
    for (int index = 0; index < int(std::size(table)); ++index) {
        if (!test_support::inRowSet(index, GetParam())) continue;
        const auto& row = table[index];
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir home;
        QMap<QString, QString> environment = row.environment;
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath("state"));
        const Finished done = runStapelmaus(row.arguments, false, environment);
        EXPECT_EQ(done.status, row.status) << done.err.toStdString();
        if (row.err) {
            EXPECT_TRUE(done.err.contains(QString::fromUtf8(row.err))) << done.err.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(home.filePath("state"))) << done.err.toStdString();
        // The two that end with 0 wrote what they were asked for.
        if (row.arguments.value(0) == QStringLiteral("--packlist-http-stress")) {
            EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("HTTP-STRESS")));
        }
        if (row.arguments.value(0) == QStringLiteral("--stamp")) {
            EXPECT_TRUE(pdfText(stamped).contains(QStringLiteral("MO-9")));
        }
    }
}

// Every platform installed with Qt that needs a device of its own (a DRM device, a
// framebuffer, a Vulkan display, a display server) and finds none here ends the start like an
// unreachable display: exit 2, the German line, no crash report, no window left running
// unseen. The platforms that draw without any device (offscreen, minimal, and vnc, which
// would serve the screen on the network) are not among them.
TEST(Process, EveryInstalledPlatformWithoutItsDeviceSaysSoInsteadOfAborting) {
    const QString plugins =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    const QStringList files =
        QDir(plugins).entryList({QStringLiteral("libq*.so")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << plugins.toStdString();
    const QStringList withoutDevice{QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                    QStringLiteral("vnc")};
    const bool drm = QFileInfo::exists(QStringLiteral("/dev/dri"));
    const bool framebuffer = QFileInfo::exists(QStringLiteral("/dev/fb0"));
    QStringList tried;
    for (const QString& file : files) {
        const QString platform = file.mid(4, file.size() - 7);
        if (withoutDevice.contains(platform)) continue;
        // Where the device exists the platform may well take the machine's screen.
        if ((drm && platform != u"linuxfb" && platform != u"xcb" &&
             !platform.startsWith(u"wayland")) ||
            (framebuffer && platform == u"linuxfb"))
            continue;
        SCOPED_TRACE(platform.toStdString());
        tried << platform;
        QTemporaryDir home;
        const QMap<QString, QString> environment{
            {QStringLiteral("QT_QPA_PLATFORM"), platform},
            {QStringLiteral("HOME"), home.path()},
            {QStringLiteral("XDG_STATE_HOME"), home.filePath("state")},
            {QStringLiteral("XDG_DATA_HOME"), home.filePath("data")},
            {QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config")}};
        const Finished done = runStapelmaus({QStringLiteral("--demo")}, false, environment);
        EXPECT_EQ(done.status, 2) << done.err.toStdString();
        EXPECT_TRUE(done.err.contains(QStringLiteral("stapelmaus: Keine Anzeige")))
            << done.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(home.filePath("state/Stapelmaus/DiagnosticReports")))
            << done.err.toStdString();
    }
    // The platforms that aborted or ran unseen before are covered wherever they are installed.
    for (const char* known : {"eglfs", "linuxfb", "minimalegl", "vkkhrdisplay"})
        if (files.contains(QStringLiteral("libq%1.so").arg(QLatin1String(known))) && !drm &&
            !framebuffer) {
            EXPECT_TRUE(tried.contains(QLatin1String(known))) << known;
        }
}

} // namespace
