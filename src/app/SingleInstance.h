#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>
#include <optional>

// One running application per data folder: a second start hands over to the first, which
// shows its main window, and ends. A demo start and a real one never hand over to each other:
// the seller must not pack in the demo believing it real. The first instance holds a lock
// file for its whole life (a crashed holder's lock is taken over) and listens on a local
// socket that only this user can reach.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `dataFolder` names what the instances must not share; `runtimeFolder` holds the lock
    // and the socket.
    SingleInstance(const QString& dataFolder, const QString& runtimeFolder,
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // The folders of this user's session; without a runtime folder, inSharedFolder().
    static std::unique_ptr<SingleInstance> forThisUser(QObject* parent = nullptr);
    // The lock and the socket in a folder of this user's own in the shared temporary folder.
    // When what lies there is no folder of this user closed to all others, the instance is
    // refused: it claims and holds nothing.
    static std::unique_ptr<SingleInstance> inSharedFolder(const QString& dataFolder,
                                                          const QString& temporaryFolder,
                                                          QObject* parent = nullptr);

    // What a start runs: the seller's real orders or the demo ("--demo").
    enum class Mode { real, demo };

    enum class Claim { first, handedOver, otherMode, failed };
    // first: this process is the instance. handedOver: the running one was asked to show
    // its main window. otherMode: the running one runs the other mode and stays as it is.
    // failed: another instance holds the lock but did not answer, or the instance was
    // refused.
    Claim claim(Mode mode = Mode::real);

    // What a start of `mode` tells the seller when the other mode runs already (German).
    static QString otherModeRuns(Mode mode);
    // Why the folder of the lock was refused, in German; empty when it was not.
    QString refusal() const { return refusal_; }

    // Takes the lock without asking the running instance anything (it must not open its
    // window for a command-line mode); false while another process holds it.
    bool hold();

    QString socketPath() const { return socketPath_; }

signals:
    // Another start asked this instance to show its main window.
    void activationRequested();

private:
    std::optional<Claim> askRunningInstance(Mode mode);
    void answer();

    Mode mode_ = Mode::real;

    QString socketPath_;
    QString refusal_;
    QLockFile lock_;
    QLocalServer server_;
};
