#pragma once

#include "app/CommandLine.h"
#include "app/ModeServices.h"

#include <QObject>
#include <functional>

// Carries out the plan of the command line. Modes that finish at once say how the process
// ends; modes that run in the event loop end it through `finish` (by default a queued
// QCoreApplication::exit, so the loop ends after pending output was flushed).
class Modes : public QObject {
    Q_OBJECT

public:
    enum class Next {
        exitNow,       // end the process with `status` without building windows
        eventLoopOnly, // run the event loop without windows; a task ends it
        startWindows,  // the normal start; background renders may end it
    };
    struct Outcome {
        Next next = Next::startWindows;
        int status = 0;
    };

    explicit Modes(ModeServices services, QObject* parent = nullptr);

    // One line per message; by default standard output, flushed at once. The reports of the
    // self test and the probes go here.
    void setOutput(std::function<void(const QString&)> say) { say_ = std::move(say); }
    // Why a mode could not do its work (the PDF modes, a part missing from this build); by
    // default standard error.
    void setErrors(std::function<void(const QString&)> complain) {
        complain_ = std::move(complain);
    }
    void setFinish(std::function<void(int)> finish) { finish_ = std::move(finish); }

    Outcome run(const CommandLine::Plan& plan, const QStringList& arguments);

    // False when the plan surely ends without a window, so no display is needed.
    bool mayShowWindows(const CommandLine::Plan& plan) const;

    // The number of background tasks still running.
    int running() const { return running_; }

private:
    Outcome runExclusive(CommandLine::Exclusive mode, const QStringList& arguments);
    Outcome runStamp(const CommandLine::Stamp& stamp);
    Outcome startFixture(const CommandLine::PackListFixture& fixture);
    void startStress(const CommandLine::PackListHttpStress& stress);
    Outcome runDemoPackList(const CommandLine::DemoPackList& packList);
    Outcome missing(const QString& what);
    bool renderNow(const QList<JournalEntry>& entries, const QString& output,
                   const PackListImages& images, bool color);

    QCoro::Task<> runTask(std::function<QCoro::Task<int>(QStringList)> task, QStringList arguments);
    QCoro::Task<> renderInBackground(QList<JournalEntry> entries, QString output);

    ModeServices services_;
    std::function<void(const QString&)> say_;
    std::function<void(const QString&)> complain_;
    std::function<void(int)> finish_;
    int running_ = 0;
};
