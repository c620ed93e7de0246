/*
 * Asks before quitting would leave something behind, and otherwise lets the application end once
 * the store has saved. quitAfterSaving starts the save and hangs a QuitSaving object on the
 * window, which asks whether to wait when the disk stalls and finishes when the save reports back.
 * If files stay unsaved, a second question names them. The boxes are opened without blocking, so
 * the save goes on behind them and answers arrive as signals.
 */
#include "app/QuitQuestion.h"

#include "store/Store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

const QString savingName = QStringLiteral("quitSaving");

// Sets up a question before quitting: a warning whose Return and Escape take the answer that
// stays (leaving something behind takes a deliberate choice). Returns the button that quits;
// the caller connects it and opens the box.
QPushButton* quitQuestion(QMessageBox* box, const QString& name, const QString& text,
                          const QString& detail, const QString& stayText, const QString& stayName) {
    box->setObjectName(name);
    // The box frees itself once closed, so callers keep no plain pointer to it beyond opening it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Beenden"));
    box->setText(text);
    box->setInformativeText(detail);
    QPushButton* quit =
        box->addButton(QStringLiteral("Trotzdem beenden"), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("quitAnyway"));
    QPushButton* stay = box->addButton(stayText, QMessageBox::RejectRole);
    stay->setObjectName(stayName);
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    box->setWindowModality(Qt::WindowModal);
    return quit;
}

// One quit while the store saves: the timer of a stalled disk and its question.
class QuitSaving : public QObject {
public:
    // The window owns this object, so closing down the window also drops the pending quit. The
    // store is held by reference and must outlive it.
    QuitSaving(Store& store, QWidget* window, QuitEnds ends)
        : QObject(window)
        , store_(store)
        , window_(window)
        , ends_(std::move(ends)) {
        // The name is how quitAfterSaving finds a quit that is already under way.
        setObjectName(savingName);
        stall_.setSingleShot(true);
        stall_.setInterval(ends_.stallMs);
        connect(&stall_, &QTimer::timeout, this, &QuitSaving::ask);
        stall_.start();
    }

    // The seller asked to quit again, or the disk has stalled: whether to wait for it.
    void ask() {
        // The question may come from a repeated quit before the timer has run out; stopping it
        // keeps the timer from asking again. It is not restarted after the answer to wait, so only
        // another quit brings the question back.
        stall_.stop();
        if (question_) return;
        auto* box = new QMessageBox(window_);
        QPushButton* leave = quitQuestion(
            box, QStringLiteral("quitWaiting"),
            QStringLiteral("Der Datenträger antwortet nicht: %1 ist noch nicht "
                           "geschrieben. Warten oder trotzdem beenden?")
                .arg(store_.filesBeingSaved().join(QStringLiteral(", "))),
            QStringLiteral("Ohne Warten fehlt in den Dateien, was noch nicht geschrieben ist, wie "
                           "nach einem Absturz; gekaufte Labels stehen in ihren Aufzeichnungen "
                           "und werden beim nächsten Start übernommen."),
            QStringLiteral("Warten"), QStringLiteral("waitForDisk"));
        // Queued, so leaving the process happens after the box has dealt with the click.
        connect(
            leave, &QPushButton::clicked, this, [this] { ends_.leaveNow(); }, Qt::QueuedConnection);
        question_ = box;
        box->open();
    }

    // Everything written, or what stays unsaved known.
    void saved(bool all) {
        stall_.stop();
        // The save came through while the seller was still being asked, so the question has lost
        // its point.
        if (question_) question_->close();
        if (all)
            ends_.quit();
        else
            askQuitUnsaved(window_, store_.unsavedFiles(), store_.unsavedAtQuit());
        // Deferred because this runs inside the callback tied to this object. Once it is gone, the
        // next quit finds no running save and starts a new one.
        deleteLater();
    }

private:
    Store& store_;
    QWidget* window_;
    QuitEnds ends_;
    QTimer stall_;
    // Becomes null by itself when the box deletes itself on closing, which lets ask() open a new
    // one later.
    QPointer<QMessageBox> question_;
};

} // namespace

QuitEnds QuitEnds::standard() {
    QuitEnds ends;
    ends.quit = [] { QCoreApplication::quit(); };
    ends.leaveNow = [] {
        // _Exit skips destructors and does not promise to flush the C streams, so buffered output
        // is written out first.
        std::fflush(nullptr);
        std::_Exit(0);
    };
    return ends;
}

void quitAfterSaving(Store& store, QWidget* window, QuitEnds ends) {
    // A second quit during a save does not start another one; it brings up the waiting question at
    // once, and its own `ends` goes unused.
    if (auto* running = window->findChild<QObject*>(savingName, Qt::FindDirectChildrenOnly)) {
        // A static cast is enough because only QuitSaving objects carry this name.
        static_cast<QuitSaving*>(running)->ask();
        return;
    }
    auto* saving = new QuitSaving(store, window, std::move(ends));
    // With `saving` as the context, the callback is dropped if the window has destroyed it in the
    // meantime.
    QCoro::connect(store.saveBeforeQuit(), saving, [saving](bool all) { saving->saved(all); });
}

void askQuitWhileBuying(QWidget* window, std::function<void()> quitAnyway) {
    auto* box = new QMessageBox(window);
    QPushButton* quit = quitQuestion(
        box, QStringLiteral("quitWhileBuying"),
        QStringLiteral("Ein Label wird gerade gekauft – trotzdem beenden?"),
        QStringLiteral("Stapelmaus wartet noch auf die Antwort von Billbee und speichert das "
                       "Label, dann endet es."),
        QStringLiteral("Geöffnet lassen"), QStringLiteral("stayOpen"));
    QObject::connect(quit, &QPushButton::clicked, box, std::move(quitAnyway), Qt::QueuedConnection);
    box->open();
}

// The names are joined into one sentence: "a" and "b" give "a, b nicht gespeichert – trotzdem
// beenden?". The detail text comes from the store.
void askQuitUnsaved(QWidget* window, const QStringList& files, const QString& detail) {
    auto* box = new QMessageBox(window);
    QPushButton* quit = quitQuestion(
        box, QStringLiteral("quitUnsaved"),
        files.join(QStringLiteral(", ")) + QStringLiteral(" nicht gespeichert – trotzdem beenden?"),
        detail, QStringLiteral("Geöffnet lassen"), QStringLiteral("stayOpen"));
    QObject::connect(quit, &QPushButton::clicked, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    box->open();
}
