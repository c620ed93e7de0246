#pragma once

#include <QMainWindow>
#include <QWidget>
#include <functional>

class QAction;

// The main window, "main": the packing station. Its content comes from the main-window
// subsystem; until a content is set it shows the logo and the application's name.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{1240, 780};
    static constexpr QSize minimumContentSize{1080, 660};

    explicit MainWindow(QWidget* parent = nullptr);
    void setContent(QWidget* content);

signals:
    // Every time the window is shown (the first time and after it was closed).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
};

// The settings window, titled "Einstellungen", of a fixed size; its panes come from the
// settings subsystem. The content is made afresh by the factory each time the window opens,
// so every opening starts with the first pane and fresh fields.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize fixedSize{840, 700};

    explicit SettingsWindow(QWidget* parent = nullptr);
    void setContent(QWidget* content);
    void setFactory(std::function<QWidget*()> factory) { factory_ = std::move(factory); }

public slots:
    // Shows the window with new content, or brings it forward when it is open.
    void present();

private:
    std::function<QWidget*()> factory_;
};

// The application's commands: the update check, the settings and quitting. The actions work
// from every window of the application.
struct AppCommands {
    QAction* checkForUpdates = nullptr;
    QAction* settings = nullptr;
    QAction* quit = nullptr;
};

// Puts the commands into the main window's menu bar and makes their shortcuts work from
// the settings window as well. Quitting first ends the visit of the field the seller is in.
AppCommands installAppMenu(MainWindow& main, SettingsWindow& settings);

// Takes the focus from the field the seller is in, so that it stores the figure it holds (or
// shows the stored one again for a text it refuses) before the application quits or the
// session ends: a field stores only when the seller is done with it.
void endFieldVisit();

// A centred placeholder with the logo, for windows whose content is not there yet.
QWidget* makeLogoPlaceholder(const QString& text, QWidget* parent = nullptr);

// Shows a window and asks the window manager to bring it forward.
void bringForward(QWidget* window);
