#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QTimer;
class Store;

// How current the shown orders are: "Rufe Billbee ab …" while a load runs, "Aktualisiert vor
// 5 Min." after one, "Abruf fehlgeschlagen · Stand 14:05" in the alert colour with a warning
// symbol when the last background refresh failed; the tooltip gives the details. Refreshes
// every 30 seconds so that the age moves on without a change of the store.
class SyncStatus : public QWidget {
    Q_OBJECT

public:
    // What the texts are made of, read from the store.
    struct State {
        bool refreshing = false;
        bool demo = false;
        std::optional<QDateTime> lastLoaded;
        std::optional<QString> refreshError;
    };
    static QString label(const State& state, const QDateTime& now);
    static QString hint(const State& state);
    // "gerade eben", "vor 5 Min.", "vor 3 Std.".
    static QString age(const QDateTime& from, const QDateTime& to);
    // The time of day in the locale's short style.
    static QString shortTime(const QDateTime& time);

    explicit SyncStatus(Store& store, QWidget* parent = nullptr);

    void sync();

    static constexpr int refreshSeconds = 30;

private:
    State state() const;

    Store& store_;
    QLabel* symbol_;
    QLabel* text_;
    QTimer* clock_;
};
