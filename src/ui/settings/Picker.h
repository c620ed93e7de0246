#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

// A pop-up choice of the settings panes: entries of shown text and stored value. The seller's
// choice is reported by picked(value); setting the entries from code reports nothing.
class Picker : public QComboBox {
    Q_OBJECT

public:
    struct Entry {
        QString value;
        QString text;
    };

    explicit Picker(QWidget* parent = nullptr);

    // Replaces the entries and selects the one whose value is `current` (none when no entry
    // has it).
    void setEntries(const QList<Entry>& entries, const QString& current);
    QString value() const;
    QStringList texts() const;

signals:
    void picked(const QString& value);

protected:
    void paintEvent(QPaintEvent* event) override;
};
