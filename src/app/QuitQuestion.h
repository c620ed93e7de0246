#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Asks whether to quit although records could not be written ("… nicht gespeichert – trotzdem
// beenden?"); quits only when the seller says so, else the application stays open. Returns at
// once: the question is a window-modal dialog named "quitUnsaved".
void askQuitUnsaved(QWidget* window, const QStringList& files, const QString& detail);

// Asks whether to quit while a label is being bought; runs `quitAnyway` only when the seller
// says so. Returns at once: the question is a window-modal dialog named "quitWhileBuying".
void askQuitWhileBuying(QWidget* window, std::function<void()> quitAnyway);
