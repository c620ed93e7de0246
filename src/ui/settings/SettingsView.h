#pragma once

#include "ui/settings/SettingsPane.h"

#include <QMap>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class PaneButton;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QScrollArea;
class QTimer;
class SavedBadge;
class Store;

// What the settings window needs from the application beyond the store.
struct SettingsServices {
    // Starts an update check the seller asked for, with dialogs over the given window; empty
    // where the application cannot check (then no update button shows).
    std::function<void(QWidget* window)> checkForUpdates;
};

// The content of the settings window: the sidebar of the six panes, the chosen pane with its
// header in a scroll area, and the transient "Gespeichert" confirmation. It is made afresh
// each time the window opens: the pane starts at "Billbee" and the values seen last are
// taken at that moment, so opening the window shows no confirmation.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize fixedSize{840, 700};
    // How long "Gespeichert" stays after the last change of a watched key.
    static constexpr int savedMilliseconds = 2000;

    SettingsView(Store& store, SettingsServices services, QWidget* parent = nullptr);

    // Shows another pane: its view and scroll area are made anew, scrolled to the top.
    void choose(SettingsPane pane);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPane();
    void settingsChanged();
    void setSaved(bool saved);
    void placeBadge();

    Store& store_;
    SettingsServices services_;
    SettingsPane pane_ = SettingsPane::billbee;
    QMap<QString, QVariant> snapshot_;
    // What was stored before the changes that raised the badge last: a change back to it
    // (a refused entry putting back the value from before) has saved nothing.
    QMap<QString, QVariant> beforeBadge_;
    bool saved_ = false;
    QList<PaneButton*> buttons_;
    QWidget* content_;
    QScrollArea* scroll_ = nullptr;
    SavedBadge* badge_;
    QGraphicsOpacityEffect* fade_;
    QPropertyAnimation* fading_;
    QTimer* hideSaved_;
};

// The view of one pane, made with its initial state.
QWidget* makeSettingsPane(SettingsPane pane, Store& store, const SettingsServices& services);
