#pragma once

#include "client/Cancellation.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <vector>

// Lets asynchronous operations take turns: each takes a ticket when it is asked for and
// waits until every operation asked for before it has finished. Lives on the main thread.
class SerialTurns : public QObject {
    Q_OBJECT
public:
    // Marks the end of one turn when it goes, so a turn that ends with an error still ends.
    class Turn {
    public:
        Turn(SerialTurns* turns, int ticket) : turns_(turns), ticket_(ticket) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        QPointer<SerialTurns> turns_;
        int ticket_;
    };

    // A waiter still in line ends too: it resumes, finds the turns gone and gives up its place.
    ~SerialTurns() override;

    // The next place in the line, at the moment of the call.
    int take() { return next_++; }
    // Resumes when every ticket before this one has finished.
    QCoro::Task<void> waitFor(int ticket);
    // Takes the next place in the line and resumes when it is its turn; the turn ends when the
    // returned one goes. The caller checks that its own object is still there.
    QCoro::Task<std::unique_ptr<Turn>> takeTurn();

signals:
    void advanced();

private:
    struct Advance;
    void finish(int ticket);
    // Resumes every waiter on a later turn of the event loop, from the application's queue, so
    // that one whose turns went meanwhile still ends instead of waiting for ever.
    void wake();

    int next_ = 0;
    int serving_ = 0;
    std::vector<std::coroutine_handle<>> waiting_;
};

// Cancels a token when it goes.
class LoadCanceller {
public:
    explicit LoadCanceller(CancelToken* token) : token(token) {}
    LoadCanceller(const LoadCanceller&) = delete;
    LoadCanceller& operator=(const LoadCanceller&) = delete;
    ~LoadCanceller() { token->cancel(); }

private:
    CancelToken* token;
};
