/*
 * Turns the parsed command line into an outcome, checking the modes one after another and calling
 * the services handed in at construction. Modes that finish at once return their exit status; the
 * probes and the renders with web pictures are coroutines that go on after run() has returned and
 * report through finish_. Immediate and background renders share renderNow, which works on
 * whichever thread calls it. A service that is not set ends its mode with status 1 before that
 * mode does any work.
 */
#include "app/Modes.h"

#include "client/AppError.h"
#include "model/Json.h"
#include "model/PackCode.h"
#include "model/SafeFile.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>

namespace {

void printLine(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Queued because a task can finish before the event loop has started, and QCoreApplication::exit()
// has no effect until then. The posted call waits for the loop and ends it with the right status.
void exitThroughEventLoop(int status) {
    std::fflush(stdout);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [status] { QCoreApplication::exit(status); },
        Qt::QueuedConnection);
}

// AppError is tried first because its text is already a QString in `message`; for other exceptions
// what() is read as UTF-8.
QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error)) {
        return app->message;
    }
    return QString::fromUtf8(error.what());
}

} // namespace

Modes::Modes(ModeServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , say_([](const QString& line) { printLine(stdout, line); })
    , complain_([](const QString& line) { printLine(stderr, line); })
    , finish_(exitThroughEventLoop) {
}

Modes::Outcome Modes::missing(const QString& what) {
    complain_(QStringLiteral("%1 ist in dieser Ausgabe von Stapelmaus nicht enthalten.").arg(what));
    return {Next::exitNow, 1};
}

// The order matters: an exclusive mode or a stamp returns before anything else is looked at, while
// a fixture and a stress render only start here and let the later steps run. If a demo pack list
// follows them, its outcome is the one returned.
Modes::Outcome Modes::run(const CommandLine::Plan& plan, const QStringList& arguments) {
    if (plan.exclusive != CommandLine::Exclusive::none) {
        return runExclusive(plan.exclusive, arguments);
    }
    if (plan.stamp) {
        return runStamp(*plan.stamp);
    }
    if (plan.fixture) {
        const Outcome fixture = startFixture(*plan.fixture);
        if (fixture.next == Next::exitNow) {
            return fixture;
        }
    }
    if (plan.stress) {
        if (!services_.renderPackList || !services_.prefetchImages) {
            return missing(QStringLiteral("Das Packlisten-Rendering"));
        }
        startStress(*plan.stress);
    }
    if (plan.packList) {
        return runDemoPackList(*plan.packList);
    }
    return {Next::startWindows, 0};
}

// Follows the branches of run() without starting anything, so a change there needs its match here.
// True is the cautious answer: a fixture that cannot be read still ends the start without windows.
bool Modes::mayShowWindows(const CommandLine::Plan& plan) const {
    if (plan.exclusive != CommandLine::Exclusive::none || plan.stamp) {
        return false;
    }
    if (plan.fixture || plan.stress || !plan.packList) {
        return true;
    }
    // Both cases end at once in runDemoPackList: the monochrome list is rendered on the spot, and
    // without demo entries the mode is reported as missing.
    if (plan.packList->monochrome || !services_.demoPackEntries) {
        return false;
    }
    return PackListFixtures::hasWebImages(services_.demoPackEntries(plan.packList->copies));
}

Modes::Outcome Modes::runExclusive(CommandLine::Exclusive mode, const QStringList& arguments) {
    switch (mode) {
    case CommandLine::Exclusive::selfTest:
        if (!services_.selfTest) {
            return missing(QStringLiteral("Der Selbsttest"));
        }
        return {Next::exitNow, services_.selfTest(say_)};
    case CommandLine::Exclusive::probeHistory:
        if (!services_.probeHistory) {
            return missing(QStringLiteral("Die Verlaufsprobe"));
        }
        runTask(services_.probeHistory, arguments);
        // The 0 is not the probe's result; that reaches finish_ when the task ends.
        return {Next::eventLoopOnly, 0};
    case CommandLine::Exclusive::probeDims:
        if (!services_.probeDims) {
            return missing(QStringLiteral("Die Artikelfeld-Probe"));
        }
        runTask(services_.probeDims, arguments);
        return {Next::eventLoopOnly, 0};
    case CommandLine::Exclusive::crashTest:
        // A fatal error on purpose: the abort leaves a crash report to be picked up later.
        qFatal("Absturztest");
    case CommandLine::Exclusive::none:
        break;
    }
    return {Next::startWindows, 0};
}

Modes::Outcome Modes::runStamp(const CommandLine::Stamp& stamp) {
    if (!services_.stamp) {
        return missing(QStringLiteral("Das Stempeln von Etiketten"));
    }
    // A code that cannot be stamped is refused before the PDF is touched and gives status 2, which
    // sets it apart from a failed stamping with status 1.
    if (const auto why = PackCode::fault(stamp.code)) {
        complain_(QStringLiteral("Der Packcode lässt sich nicht stempeln: ") + *why + u'.');
        return {Next::exitNow, 2};
    }
    try {
        services_.stamp(stamp.input, stamp.code, stamp.output);
    } catch (const std::exception& error) {
        complain_(errorText(error));
        return {Next::exitNow, 1};
    }
    return {Next::exitNow, 0};
}

Modes::Outcome Modes::startFixture(const CommandLine::PackListFixture& fixture) {
    if (!services_.renderPackList || !services_.prefetchImages) {
        return missing(QStringLiteral("Das Packlisten-Rendering"));
    }
    QList<JournalEntry> entries;
    try {
        SafeFile::ReadResult file = SafeFile::read(fixture.json, SafeFile::Links::follow);
        if (file.status == SafeFile::ReadResult::missing) {
            // Thrown only to reach the handler below, so a missing file, a failed read and a
            // failed decoding are reported with the same opening words and status 1.
            throw AppError{QStringLiteral("%1 nicht gefunden").arg(fixture.json)};
        }
        if (file.status != SafeFile::ReadResult::ok) {
            throw AppError{file.error};
        }
        entries = JournalEntry::decodeList(file.bytes);
    } catch (const std::exception& error) {
        complain_(QStringLiteral("Fixture konnte nicht gelesen werden: ") + errorText(error));
        return {Next::exitNow, 1};
    }
    renderInBackground(entries, fixture.output);
    return {Next::startWindows, 0};
}

void Modes::startStress(const CommandLine::PackListHttpStress& stress) {
    renderInBackground({PackListFixtures::stressEntry(stress.baseUrl)}, stress.output);
}

Modes::Outcome Modes::runDemoPackList(const CommandLine::DemoPackList& packList) {
    if (!services_.demoPackEntries) {
        return missing(QStringLiteral("Die Demo-Packliste"));
    }
    // The monochrome list brings its own picture, so it alone can do without prefetchImages.
    if (!services_.renderPackList || (!packList.monochrome && !services_.prefetchImages)) {
        return missing(QStringLiteral("Das Packlisten-Rendering"));
    }
    const QList<JournalEntry> entries = services_.demoPackEntries(packList.copies);
    if (packList.monochrome) {
        const auto fixture = PackListFixtures::monochrome(entries);
        return {Next::exitNow,
                renderNow(fixture.entries, packList.output, fixture.images, false) ? 0 : 1};
    }
    // Only web pictures need the event loop for their download. Without them the list is rendered
    // right here with an empty picture map, and the process ends.
    if (PackListFixtures::hasWebImages(entries)) {
        renderInBackground(entries, packList.output);
        return {Next::startWindows, 0};
    }
    return {Next::exitNow, renderNow(entries, packList.output, {}, true) ? 0 : 1};
}

// Failure comes in two forms: the renderer returns false, and the message ends after the file
// name, or it throws, and the reason follows a colon. No std::exception leaves this method. In
// background renders it runs on a worker thread, so complain_ may be called there too.
bool Modes::renderNow(const QList<JournalEntry>& entries, const QString& output,
                      const PackListImages& images, bool color) {
    QString why;
    try {
        if (services_.renderPackList(entries, output, images, color)) {
            return true;
        }
    } catch (const std::exception& error) {
        why = errorText(error);
    }
    const QString failed = QStringLiteral("Packliste konnte nicht nach „%1“ geschrieben werden");
    complain_(why.isEmpty() ? failed.arg(output) + u'.'
                            : failed.arg(output) + QStringLiteral(": %1.").arg(why));
    return false;
}

// The task and its arguments are taken by value because they must live in the coroutine's frame:
// the caller has long returned when the task resumes.
QCoro::Task<> Modes::runTask(std::function<QCoro::Task<int>(QStringList)> task,
                             QStringList arguments) {
    ++running_;
    // Stays 1 unless the task delivers its own status, so an exception ends the process as a
    // failure.
    int status = 1;
    try {
        status = co_await task(arguments);
    } catch (const std::exception& error) {
        say_(errorText(error));
    } catch (...) {
    }
    // Counted down before finish_, so a callback that asks running() no longer sees this task.
    --running_;
    finish_(status);
}

// Runs on the main thread up to the first wait, then returns to the caller. Entries and output are
// copies, since the caller's lists may be gone by the time the pictures arrive.
QCoro::Task<> Modes::renderInBackground(QList<JournalEntry> entries, QString output) {
    ++running_;
    int status = 1;
    try {
        const PackListImages images = co_await services_.prefetchImages(entries);
        // The render runs off the main thread so the windows stay responsive meanwhile. A
        // future, unlike a thread's finished signal, cannot end unseen before the wait begins.
        QFuture<bool> rendering = QtConcurrent::run([this, &entries, &output, &images] {
            return renderNow(entries, output, images, true);
        });
        const bool written = co_await rendering;
        status = written ? 0 : 1;
    } catch (const std::exception& error) {
        complain_(errorText(error));
    } catch (...) {
    }
    --running_;
    finish_(status);
}
