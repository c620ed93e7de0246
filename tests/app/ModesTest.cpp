/*
 * Drives Modes inside the test process with fake services and checks what the command-line modes
 * ask of them, what they print and how they end. A Recorder supplies the services and the output
 * sinks and logs what reaches it, while run parses an argument list and hands plan and list to
 * Modes::run. The Outcome either carries the final status at once or lets the start go on; then
 * the status comes later through the finish callback, and waitForFinish turns the event loop until
 * it does. The callbacks point back into the Recorder, so it must outlive the Modes built from it.
 */
#include "app/Modes.h"

#include "client/AppError.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The image decides which path a pack list takes: a plain name such as tasse.png renders at once,
// an http or https address sends the list through the prefetch first.
JournalEntry entryWithImage(const QString& image) {
    JournalEntry entry;
    entry.id = 1001;
    entry.code = QStringLiteral("MI-1");
    entry.day = QStringLiteral("2026-03-04");
    entry.seq = 1;
    entry.boughtAt = QDateTime(QDate(2026, 3, 4), QTime(10, 0));
    JournalItem item;
    item.qty = QStringLiteral("1");
    item.title = QStringLiteral("Tasse");
    item.image = image;
    entry.items << item;
    return entry;
}

// Records what the modes asked of the services and how they ended.
struct Recorder {
    QStringList lines;  // standard output
    QStringList errors; // standard error
    // A list rather than one value, so a second call of the finish callback would show up in the
    // comparisons.
    QList<int> finished;
    QStringList calls;
    QList<JournalEntry> rendered;
    PackListImages renderedImages;
    bool renderedInColor = false;
    bool renderOnMainThread = false;
    // What the fake renderer returns; false plays a PDF that could not be written.
    bool renderResult = true;

    // Fills in four services and leaves the others empty, so a test that needs a probe or the
    // self-test sets it itself. The lambdas hold this, so the Recorder must not move while they
    // are in use.
    ModeServices services() {
        ModeServices s;
        s.stamp = [this](const QString& input, const QString& code, const QString& output) {
            calls << QStringLiteral("stamp %1 %2 %3").arg(input, code, output);
            // The call is logged before the throw, and this one input name is enough to reach the
            // error path of the stamp mode.
            if (input == QLatin1String("kaputt.pdf")) {
                throw AppError(QStringLiteral("Label-PDF ist nicht lesbar."));
            }
        };
        s.prefetchImages = [this](QList<JournalEntry> entries) {
            // This lambda is no coroutine itself. It passes this on as an argument, so nothing
            // that runs after the suspension depends on the captures of a lambda object that may
            // be gone by then.
            return prefetch(this, std::move(entries));
        };
        s.renderPackList = [this](const QList<JournalEntry>& entries, const QString& output,
                                  const PackListImages& images, bool color) {
            // Taken inside the callback, because this is the one place that knows which thread the
            // render runs on. The tests read it after the finish callback has come.
            renderOnMainThread = QThread::currentThread() == qApp->thread();
            rendered = entries;
            renderedImages = images;
            renderedInColor = color;
            calls << QStringLiteral("render %1").arg(output);
            return renderResult;
        };
        s.demoPackEntries = [this](int copies) {
            calls << QStringLiteral("demo %1").arg(copies);
            return QList<JournalEntry>{entryWithImage(QStringLiteral("tasse.png"))};
        };
        return s;
    }

    // Parameters taken by pointer and by value are kept in the coroutine frame and stay valid
    // across co_await; a reference to the caller's list might not.
    static QCoro::Task<PackListImages> prefetch(Recorder* self, QList<JournalEntry> entries) {
        QTimer timer;
        timer.start(1);
        // The short timer forces a real suspension, so the images can arrive only once the event
        // loop turns and never within the call to run.
        co_await timer;
        self->calls << QStringLiteral("prefetch %1").arg(entries.size());
        PackListImages images;
        // A marker image: finding its key in renderedImages proves that the prefetched pictures
        // were handed on to the renderer.
        images.insert(QStringLiteral("geladen"), QImage(2, 2, QImage::Format_RGB32));
        co_return images;
    }

    std::unique_ptr<Modes> modes(ModeServices s) {
        auto m = std::make_unique<Modes>(std::move(s));
        m->setOutput([this](const QString& line) { lines << line; });
        m->setErrors([this](const QString& line) { errors << line; });
        m->setFinish([this](int status) { finished << status; });
        return m;
    }
    std::unique_ptr<Modes> modes() { return modes(services()); }

    void waitForFinish(Modes& m) {
        // Both conditions are needed: no task may be left running and the status must have been
        // reported. qWaitFor processes events while it waits; the 60 seconds are an upper bound,
        // after which the expectation fails.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return m.running() == 0 && !finished.isEmpty(); }, 60000));
    }
};

QStringList modeArgs(std::initializer_list<const char*> words) {
    // The program name stands first, as in argv, and the services that receive the raw list see it
    // too.
    QStringList list{QStringLiteral("stapelmaus")};
    for (const char* word : words) {
        list << QString::fromUtf8(word);
    }
    return list;
}

Modes::Outcome run(Modes& modes, const QStringList& arguments) {
    // The raw list travels beside the parsed plan because some modes, such as --probe-history,
    // hand it unparsed to their service.
    return modes.run(CommandLine::parse(arguments), arguments);
}

TEST(Modes, StampEndsAtOnceWithItsStatusAndMessage) {
    Recorder r;
    auto modes = r.modes();
    auto ok = run(*modes, modeArgs({"--stamp", "label.pdf", "kopie.pdf", "SO-3"}));
    EXPECT_EQ(ok.next, Modes::Next::exitNow);
    EXPECT_EQ(ok.status, 0);
    // The command line has input, output, code, but the service takes input, code, output. Hence
    // SO-3 stands in the middle here; swapped arguments would show at once.
    EXPECT_EQ(r.calls, QStringList{QStringLiteral("stamp label.pdf SO-3 kopie.pdf")});
    EXPECT_TRUE(r.lines.isEmpty());
    EXPECT_TRUE(r.errors.isEmpty());

    auto failed = run(*modes, modeArgs({"--stamp", "kaputt.pdf", "kopie.pdf", "SO-3"}));
    EXPECT_EQ(failed.next, Modes::Next::exitNow);
    EXPECT_EQ(failed.status, 1);
    // The text of the AppError reaches standard error unchanged, with no prefix, and the status
    // becomes 1.
    EXPECT_EQ(r.errors, QStringList{QStringLiteral("Label-PDF ist nicht lesbar.")});
    EXPECT_TRUE(r.lines.isEmpty());
}

TEST(Modes, UnbuiltServicesAreReportedAndEndWithOne) {
    Recorder r;
    auto modes = r.modes(ModeServices{});
    for (const auto& arguments :
         {modeArgs({"--selftest"}), modeArgs({"--probe-history", "3"}), modeArgs({"--probe-dims"}),
          modeArgs({"--stamp", "a", "b", "c"}), modeArgs({"--packlist", "x.pdf"}),
          modeArgs({"--packlist-http-stress", "http://h", "x.pdf"})}) {
        // One Recorder serves all rows, so the errors are emptied to let the size check below
        // count the messages of a single run.
        r.errors.clear();
        const auto outcome = run(*modes, arguments);
        EXPECT_EQ(outcome.next, Modes::Next::exitNow) << arguments.join(' ').toStdString();
        EXPECT_EQ(outcome.status, 1);
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_TRUE(r.errors[0].endsWith(
            QStringLiteral("ist in dieser Ausgabe von Stapelmaus nicht enthalten.")));
    }
    // --demo needs none of the services, so empty ones do not stop it.
    EXPECT_EQ(run(*modes, modeArgs({"--demo"})).next, Modes::Next::startWindows);
}

TEST(Modes, TasksRunInTheEventLoopAndEndWithTheirStatus) {
    Recorder r;
    ModeServices services;
    QStringList seen;
    // The outer lambda is an ordinary function: it stores the arguments before run returns, which
    // is why seen can be checked without waiting. The inner coroutine captures nothing and gets
    // the list as a parameter, which its frame keeps alive over the timer.
    services.probeHistory = [&seen](QStringList arguments) -> QCoro::Task<int> {
        seen = arguments;
        return [](QStringList a) -> QCoro::Task<int> {
            QTimer timer;
            timer.start(1);
            co_await timer;
            // The status depends on the last argument, so the 0 expected below also shows that
            // --write got through to the task.
            co_return a.contains(QStringLiteral("--write")) ? 0 : 1;
        }(arguments);
    };
    auto modes = r.modes(services);
    const auto outcome = run(*modes, modeArgs({"--probe-history", "5", "--write"}));
    EXPECT_EQ(outcome.next, Modes::Next::eventLoopOnly);
    EXPECT_EQ(seen, modeArgs({"--probe-history", "5", "--write"}));
    r.waitForFinish(*modes);
    EXPECT_EQ(r.finished, QList<int>{0});
}

TEST(Modes, FixtureFileThatDoesNotReadEndsWithItsMessage) {
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("kaputt.json"));
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Well-formed JSON whose id is text instead of a number, so the decoding fails and not the
    // parsing. The second path in the loop is never created and covers the missing file.
    file.write("[{\"id\": \"keine Zahl\"}]");
    file.close();
    for (const QString& path : {bad, dir.filePath(QStringLiteral("fehlt.json"))}) {
        Recorder r;
        auto modes = r.modes();
        // The --packlist behind the fixture is a trap: had the run gone on to it, the Recorder
        // would have logged a demo or render call.
        const QStringList arguments{QStringLiteral("stapelmaus"),
                                    QStringLiteral("--packlist-fixture"),
                                    path,
                                    dir.filePath(QStringLiteral("out.pdf")),
                                    QStringLiteral("--packlist"),
                                    QStringLiteral("x.pdf")};
        const auto outcome = run(*modes, arguments);
        EXPECT_EQ(outcome.next, Modes::Next::exitNow);
        EXPECT_EQ(outcome.status, 1);
        ASSERT_EQ(r.errors.size(), 1);
        EXPECT_TRUE(
            r.errors[0].startsWith(QStringLiteral("Fixture konnte nicht gelesen werden: ")));
        // The prefix is 37 characters long, so a size above 40 means that at least four characters
        // of an actual reason follow it.
        EXPECT_GT(r.errors[0].size(), 40) << r.errors[0].toStdString();
        // Nothing after the fixture was examined.
        EXPECT_TRUE(r.calls.isEmpty());
    }
}

TEST(Modes, FixtureRendersInTheBackgroundWhileTheStartGoesOn) {
    QTemporaryDir dir;
    const QString json = dir.filePath(QStringLiteral("eintraege.json"));
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        JournalEntry::encodeList({entryWithImage(QStringLiteral("https://bilder.test/a.png"))}));
    file.close();

    for (const bool written : {true, false}) {
        Recorder r;
        r.renderResult = written;
        auto modes = r.modes();
        const auto outcome =
            run(*modes, modeArgs({"--packlist-fixture", json.toUtf8().constData(), "out.pdf"}));
        EXPECT_EQ(outcome.next, Modes::Next::startWindows);
        // The prefetch waits for a timer, so nothing can have finished before the event loop
        // turns. A status already present here would mean that run had blocked.
        EXPECT_TRUE(r.finished.isEmpty());
        r.waitForFinish(*modes);
        EXPECT_EQ(r.finished, QList<int>{written ? 0 : 1});
        EXPECT_EQ(r.errors,
                  written ? QStringList{}
                          : QStringList{QStringLiteral(
                                "Packliste konnte nicht nach „out.pdf“ geschrieben werden.")});
        // The order matters: the renderer needs the pictures, so the prefetch has to be complete
        // before it starts. A failed write changes the status but not this sequence.
        EXPECT_EQ(r.calls, (QStringList{"prefetch 1", "render out.pdf"}));
        ASSERT_EQ(r.rendered.size(), 1);
        EXPECT_EQ(r.rendered[0].items[0].image, QStringLiteral("https://bilder.test/a.png"));
        EXPECT_TRUE(r.renderedImages.contains(QStringLiteral("geladen")));
        EXPECT_TRUE(r.renderedInColor);
        // The render must leave the main thread free, since the windows are starting there
        // meanwhile.
        EXPECT_FALSE(r.renderOnMainThread);
    }
}

TEST(Modes, StressRendersTheLongEntry) {
    Recorder r;
    auto modes = r.modes();
    // Nothing contacts this address, because the prefetch is the Recorder's fake; the stress entry
    // merely builds its picture addresses from it.
    EXPECT_EQ(run(*modes, modeArgs({"--packlist-http-stress", "http://127.0.0.1:9", "s.pdf"})).next,
              Modes::Next::startWindows);
    r.waitForFinish(*modes);
    ASSERT_EQ(r.rendered.size(), 1);
    EXPECT_EQ(r.rendered[0].code, QStringLiteral("HTTP-STRESS"));
    EXPECT_EQ(r.rendered[0].items.size(), 41);
}

TEST(Modes, DemoPackListRendersAtOnceOrInTheBackground) {
    {
        Recorder r;
        auto modes = r.modes();
        const auto outcome = run(*modes, modeArgs({"--packlist", "demo.pdf", "--packlist-many"}));
        EXPECT_EQ(outcome.next, Modes::Next::exitNow);
        EXPECT_EQ(outcome.status, 0);
        // --packlist-many raises the number of copies to 4. The demo image is no web address, so
        // no prefetch appears and the status is known when run returns.
        EXPECT_EQ(r.calls, (QStringList{"demo 4", "render demo.pdf"}));
        EXPECT_TRUE(r.renderedInColor);
        EXPECT_TRUE(r.renderedImages.isEmpty());
    }
    {
        Recorder r;
        r.renderResult = false;
        auto modes = r.modes();
        const auto outcome =
            run(*modes, modeArgs({"--packlist-monochrome", "--packlist", "grau.pdf"}));
        EXPECT_EQ(outcome.next, Modes::Next::exitNow);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(r.errors, QStringList{QStringLiteral(
                                "Packliste konnte nicht nach „grau.pdf“ geschrieben werden.")});
        EXPECT_FALSE(r.renderedInColor);
        // The monochrome fixture swaps the demo's pictures for one generated image under this key
        // and sets the quantity from 1 to 3. The switch works before --packlist as well as after
        // it.
        EXPECT_EQ(r.renderedImages.keys(), QStringList{QStringLiteral("fixture-color")});
        EXPECT_EQ(r.rendered[0].items[0].qty, QStringLiteral("3"));
    }
    {
        Recorder r;
        ModeServices services = r.services();
        // One web picture among two entries is enough to move the whole list to the background,
        // and the prefetch then gets both entries, not just the one with the address.
        services.demoPackEntries = [](int) {
            return QList<JournalEntry>{entryWithImage(QStringLiteral("tasse.png")),
                                       entryWithImage(QStringLiteral("http://bilder.test/b.png"))};
        };
        auto modes = r.modes(services);
        EXPECT_EQ(run(*modes, modeArgs({"--packlist", "web.pdf"})).next, Modes::Next::startWindows);
        r.waitForFinish(*modes);
        EXPECT_EQ(r.finished, QList<int>{0});
        EXPECT_EQ(r.calls, (QStringList{"prefetch 2", "render web.pdf"}));
    }
}

} // namespace

namespace {

TEST(Modes, WindowsOnlyWhereTheStartMayGoOn) {
    Recorder r;
    auto modes = r.modes();
    auto plan = [](std::initializer_list<const char*> words) {
        return CommandLine::parse(modeArgs(words));
    };
    EXPECT_FALSE(modes->mayShowWindows(plan({"--selftest"})));
    EXPECT_FALSE(modes->mayShowWindows(plan({"--stamp", "a", "b", "c"})));
    EXPECT_FALSE(modes->mayShowWindows(plan({"--packlist", "x.pdf"})));
    EXPECT_FALSE(modes->mayShowWindows(plan({"--packlist", "x.pdf", "--packlist-monochrome"})));
    // A fixture renders beside the running start, so windows may appear. The modes expected to be
    // false above end the process with their own status instead.
    EXPECT_TRUE(modes->mayShowWindows(plan({"--packlist-fixture", "e.json", "x.pdf"})));
    // With the code left out this is not a complete stamp request, so it does not rule out windows
    // here.
    EXPECT_TRUE(modes->mayShowWindows(plan({"--stamp", "a", "b"})));
    EXPECT_TRUE(modes->mayShowWindows(plan({})));
}

} // namespace

namespace {

TEST(Modes, SelfTestRunsAtOnceAndSaysItsLines) {
    Recorder r;
    ModeServices services;
    services.selfTest = [](const std::function<void(const QString&)>& say) {
        say(QStringLiteral("FEHLER: Adressprüfung"));
        return 1;
    };
    auto modes = r.modes(services);
    // --selftest stands last and still wins over the complete --stamp before it. The line that
    // arrives in lines comes from the self-test alone and shows which of the two was taken.
    const auto outcome = run(*modes, modeArgs({"--stamp", "a", "b", "c", "--selftest"}));
    EXPECT_EQ(outcome.next, Modes::Next::exitNow);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(r.lines, QStringList{QStringLiteral("FEHLER: Adressprüfung")});
}

} // namespace
