/*
 * Gives the widget tests a started store, an event loop run by hand and pictures of widgets.
 * started() and showAt() both end in settle(), so a test finds posted changes delivered when they
 * return.
 */
#include "UiTesting.h"

#include "assets/BrandAssets.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

namespace {

// The fonts are registered once, before any view reads the font flags, as the application
// does at start.
class Fonts : public ::testing::Environment {
public:
    void SetUp() override { BrandAssets::registerFonts(); }
};

// Runs before main(), so the environment is known when RUN_ALL_TESTS() starts; GoogleTest then
// owns the object and deletes it.
const auto* const fonts = ::testing::AddGlobalTestEnvironment(new Fonts);

} // namespace

namespace uitest {

Store& DemoStore::started(const QStringList& extra) {
    Store& s = make(QStringList{QStringLiteral("--demo")} + extra);
    s.start();
    settle();
    return s;
}

void settle() {
    // Handling one event may post another, hence several rounds. Deferred deletions are sent
    // explicitly, since processEvents() alone may leave them waiting.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void showAt(QWidget* widget, QSize size) {
    widget->resize(size);
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
    settle();
}

QImage shoot(QWidget* widget, const QString& name) {
    const QImage image = widget->grab().toImage();
    const QString folder = QStringLiteral(STAPELMAUS_SHOTS_DIR);
    QDir().mkpath(folder);
    image.save(folder + u'/' + name + QStringLiteral(".png"));
    return image;
}

QPoint inWindow(const QWidget* widget, QPoint point, const QWidget* window) {
    return widget->mapTo(window, point);
}

} // namespace uitest
