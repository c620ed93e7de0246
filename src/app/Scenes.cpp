#include "app/Scenes.h"

#include "assets/BrandAssets.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Stapelmaus"));
    // Closing only hides the window: the application keeps running, and a second start or a
    // notification click shows the same window again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setContent(makeLogoPlaceholder(QStringLiteral("Stapelmaus")));
    resize(defaultSize);
}

void MainWindow::setContent(QWidget* content) {
    content->setMinimumSize(minimumContentSize);
    setCentralWidget(content);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        emit shown();
    }
}

SettingsWindow::SettingsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    setFixedSize(fixedSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* upcoming = makeLogoPlaceholder(QStringLiteral("Einstellungen"));
    // Named like the main window's placeholder pages, so a test finds every view to come.
    upcoming->setObjectName(QStringLiteral("upcoming"));
    layout->addWidget(upcoming);
    // Closed from the keyboard by the window itself: with no window manager (or one that
    // binds no key to closing) the seller would have no way out but the mouse.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void SettingsWindow::setContent(QWidget* content) {
    QLayout* frame = layout();
    while (QLayoutItem* item = frame->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    frame->addWidget(content);
}

void SettingsWindow::present() {
    if (!isVisible() && factory_) setContent(factory_());
    bringForward(this);
}

void bringForward(QWidget* window) {
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* makeLogoPlaceholder(const QString& text, QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(12);
    if (const auto& logo = BrandAssets::logo()) {
        auto* mark = new QLabel(panel);
        mark->setPixmap(QPixmap::fromImage(
            logo->scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        mark->setAlignment(Qt::AlignCenter);
        column->addWidget(mark);
    }
    auto* title = new QLabel(text, panel);
    title->setTextFormat(Qt::PlainText);
    title->setFont(BrandFont::display(26, QFont::DemiBold));
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, Brand::ink);
    title->setPalette(palette);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    return panel;
}

void endFieldVisit() {
    if (QWidget* field = QApplication::focusWidget()) field->clearFocus();
}

AppCommands installAppMenu(MainWindow& main, SettingsWindow& settings) {
    AppCommands commands;
    QMenu* menu = main.menuBar()->addMenu(QStringLiteral("Stapelmaus"));
    commands.checkForUpdates = menu->addAction(QStringLiteral("Nach Updates suchen …"));
    menu->addSeparator();
    commands.settings = menu->addAction(QStringLiteral("Einstellungen …"));
    commands.settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();
    commands.quit = menu->addAction(QStringLiteral("Beenden"));
    commands.quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    commands.quit->setMenuRole(QAction::QuitRole);
    for (QAction* action : {commands.settings, commands.quit}) {
        action->setShortcutContext(Qt::ApplicationShortcut);
        // An action reacts to its shortcut only while a widget that holds it is visible.
        settings.addAction(action);
    }
    QObject::connect(commands.settings, &QAction::triggered, &settings, &SettingsWindow::present);
    // Before any other reaction to the command, which the application may put in place of the
    // plain quit.
    QObject::connect(commands.quit, &QAction::triggered, commands.quit, &endFieldVisit);
    QObject::connect(commands.quit, &QAction::triggered, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    return commands;
}
