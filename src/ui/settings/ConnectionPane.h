#pragma once

#include "client/Credentials.h"
#include "ui/settings/SettingsView.h"

#include <QCoroTask>
#include <QWidget>

class BrandButton;
class MessageBanner;
class QLabel;
class QLineEdit;
class Spinner;
class Store;

// The connection pane: the three credentials of the service, stored and tested in one step,
// and the version with the update check. Nothing is stored while the seller types; the
// credentials reach the keyring only once the service has accepted them.
class ConnectionPane : public QWidget {
    Q_OBJECT

public:
    ConnectionPane(Store& store, const SettingsServices& services, QWidget* parent = nullptr);

signals:
    // After a save and test has ended and its outcome shows.
    void tested();

private:
    Credentials typed() const;
    void saveAndTest();
    void testEnded(const std::pair<bool, QString>& result);
    void sync();
    void showOutcome(bool ok, const QString& message);

    Store& store_;
    bool busy_ = false;
    // The running test was started with the focus on its button.
    bool testByKeyboard_ = false;
    QLineEdit* apiKey_;
    QLineEdit* user_;
    QLineEdit* password_;
    BrandButton* save_;
    Spinner* spinner_;
    MessageBanner* outcome_;
    QLabel* version_;
    BrandButton* update_ = nullptr;
};
