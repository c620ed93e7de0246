#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

// A pop-up choice of the settings panes and the wizard: entries of shown text and stored value.
// The seller's choice is reported by picked(value); setting the entries from code reports
// nothing. A text longer than the box ends in "…" before the chevron.
class Picker : public QComboBox {
    Q_OBJECT

public:
    struct Entry {
        QString value;
        QString text;
        // A section title: shown, not choosable.
        bool section = false;
    };

    explicit Picker(QWidget* parent = nullptr);

    // Replaces the entries and selects the one whose value is `current` (none when no entry
    // has it).
    // With `lazy`, only the chosen entry becomes an item until the pop-up opens: a long list of
    // rows with long choices opens fast.
    void setEntries(const QList<Entry>& entries, const QString& current, bool lazy = false);

    void showPopup() override;

signals:
    void picked(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The arrow keys choose among all entries, also of a list filled lazily.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill(bool all);

    QList<Entry> entries_;
    QString current_;
    bool filled_ = true;
};
