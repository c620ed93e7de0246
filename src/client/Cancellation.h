#pragma once

#include <QObject>
#include <exception>
#include <memory>

// Tells the waiting parts of one piece of work that nobody wants its result any more.
class CancelNotifier : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return cancelled_; }
    void cancel();

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

// A handle to one cancellation, cheap to copy: every copy sees the same state. The owner of
// a load keeps one copy and cancels it; the client ends a pacing sleep and aborts the pending
// reply as soon as it is cancelled. A default token is simply never cancelled.
// Lives on the main thread, like every coroutine of the client.
class CancelToken {
public:
    CancelToken() : state(std::make_shared<CancelNotifier>()) {}

    void cancel() const { state->cancel(); }
    bool isCancelled() const { return state->isCancelled(); }
    // Emits cancelled() once, when the token is cancelled.
    CancelNotifier* notifier() const { return state.get(); }

private:
    std::shared_ptr<CancelNotifier> state;
};

// Thrown out of a client operation that stopped because its token was cancelled. A caller that
// cancelled its own work ends quietly on it; it never reaches the user.
struct Cancelled : std::exception {
    // True when the request had already left for the service (the reply was aborted), false
    // when the cancellation ended the wait for its slot and nothing was sent.
    explicit Cancelled(bool duringTransfer = false) : duringTransfer(duringTransfer) {}
    const char* what() const noexcept override { return "cancelled"; }
    bool duringTransfer;
};
