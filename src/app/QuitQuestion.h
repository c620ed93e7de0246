#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class Store;

// Asks whether to quit although records could not be written ("… nicht gespeichert – trotzdem
// beenden?"); quits only when the seller says so, else the application stays open. Returns at
// once: the question is a window-modal dialog named "quitUnsaved".
void askQuitUnsaved(QWidget* window, const QStringList& files, const QString& detail);

// Asks whether to quit while a label is being bought; runs `quitAnyway` only when the seller
// says so. Returns at once: the question is a window-modal dialog named "quitWhileBuying".
void askQuitWhileBuying(QWidget* window, std::function<void()> quitAnyway);

// How a quit ends, and how long a disk may take before the seller is asked.
struct QuitEnds {
    // Ends the run once everything is written (or the seller chose to quit without it).
    std::function<void()> quit;
    // Ends the process at once, without waiting for the disk: what is not written yet stays
    // out of the files as after a crash, and the purchases' records bring it back at the next
    // start.
    std::function<void()> leaveNow;
    int stallMs = 3000;
    static QuitEnds standard();
};

// Quitting: the store writes what is unsaved and waits for every write under way, off the
// window's thread (the status line says "Speichere …"); the window goes on painting. A disk
// that has not answered after a few seconds brings the question whether to wait or to quit
// anyway (a window-modal dialog named "quitWaiting"); files that stay unsaved bring the
// question of askQuitUnsaved. A second quit while saving asks at once.
void quitAfterSaving(Store& store, QWidget* window, QuitEnds ends = QuitEnds::standard());
