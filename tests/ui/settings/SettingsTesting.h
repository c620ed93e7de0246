#pragma once

#include "store/WorkflowFixture.h"
#include "support/Named.h"
#include "ui/settings/SettingsView.h"

#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>

class QComboBox;

using test_support::allNamed;
using test_support::hasNamed;
using test_support::named;

// A store on temporary files that talks to the fake service on loopback and keeps its
// credentials in a keyring item of the test's own, with the settings window's content shown
// over it.
class SettingsWindowTest : public WorkflowTest {
protected:
    ~SettingsWindowTest() override;

    // A new settings view over the store, shown at its fixed size.
    SettingsView& open(SettingsServices services = {});
    // Closes the view and deletes it.
    void closeView();
    // The pane shown, as its type.
    template <class Pane> Pane& pane() {
        auto* shown = view->findChild<Pane*>();
        EXPECT_NE(shown, nullptr);
        return *shown;
    }

    std::unique_ptr<SettingsView> view;
};

namespace settings_test {

// Whether the window shows "Gespeichert".
inline bool savedShown(const SettingsView& view) {
    return named(&view, QStringLiteral("savedBadge"))->isVisible();
}

// Lets posted events and deferred deletions run.
void settle();
// Saves the widget's picture as <build>/shots/<name>.png; returns it.
QImage shoot(QWidget* widget, const QString& name);

// The rows of a list as the seller sees them: the shown ones, from top to bottom.
template <class Row> QList<Row*> shownRows(QWidget* pane) {
    QList<Row*> rows = pane->findChildren<Row*>();
    rows.removeIf([pane](Row* row) { return !row->isVisibleTo(pane); });
    std::stable_sort(rows.begin(), rows.end(), [pane](Row* a, Row* b) {
        return a->mapTo(pane, QPoint()).y() < b->mapTo(pane, QPoint()).y();
    });
    return rows;
}
// The object names of those rows (their keys).
template <class Row> QStringList shownKeys(QWidget* pane) {
    QStringList keys;
    for (Row* row : shownRows<Row>(pane))
        keys << row->objectName();
    return keys;
}
// A part of a row that makes its controls once it comes into view; waits for it.
template <class Part> Part* part(QWidget* row, const QString& name) {
    Part* found = nullptr;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return (found = row->findChild<Part*>(name)) != nullptr; }, 60000))
        << name.toStdString();
    return found;
}

// The caption of a settings card, as shown (in capitals).
QString cardTitle(QWidget* card);

// The texts of a picker's entries (section titles too), as its opened list shows them.
QStringList entries(QComboBox* picker);
// Chooses the entry with this text as the seller does: opens the list and takes it.
void pick(QComboBox* picker, const QString& text);

} // namespace settings_test
