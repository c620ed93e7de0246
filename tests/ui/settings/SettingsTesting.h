#pragma once

#include "store/WorkflowFixture.h"
#include "ui/settings/SettingsView.h"

#include <QImage>
#include <QWidget>
#include <memory>

// A store on temporary files that talks to the fake service on loopback and keeps its
// credentials in a keyring item of the test's own, with the settings window's content shown
// over it.
class SettingsWindowTest : public WorkflowTest {
protected:
    ~SettingsWindowTest() override;

    // A new settings view over the store, shown at its fixed size.
    SettingsView& open(SettingsServices services = {});
    // The pane shown, as its type.
    template <class Pane> Pane& pane() {
        auto* shown = qobject_cast<Pane*>(view->paneView());
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    std::unique_ptr<SettingsView> view;
};

namespace settings_test {

// Lets posted events and deferred deletions run.
void settle();
// Saves the widget's picture as <build>/shots/<name>.png; returns it.
QImage shoot(QWidget* widget, const QString& name);

} // namespace settings_test
