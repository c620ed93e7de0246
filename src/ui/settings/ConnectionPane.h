#pragma once

#include "client/Credentials.h"
#include "ui/settings/SettingsView.h"

#include <QCoroTask>
#include <QWidget>

class BrandButton;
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

    Credentials typed() const;
    bool busy() const { return busy_; }

    QLineEdit* apiKeyField() const { return apiKey_; }
    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    BrandButton* saveButton() const { return save_; }
    // The outcome banner and its text; hidden while there is no message.
    QWidget* outcome() const { return outcome_; }
    QLabel* outcomeText() const { return outcomeText_; }
    bool outcomeOk() const { return ok_; }
    QLabel* versionLabel() const { return version_; }
    // Null unless the application runs installed and can check for updates.
    BrandButton* updateButton() const { return update_; }

signals:
    // After a save and test has ended and its outcome shows.
    void tested();

private:
    QCoro::Task<void> saveAndTest();
    void sync();
    void showOutcome(bool ok, const QString& message);

    Store& store_;
    bool busy_ = false;
    bool ok_ = false;
    QLineEdit* apiKey_;
    QLineEdit* user_;
    QLineEdit* password_;
    BrandButton* save_;
    Spinner* spinner_;
    QWidget* outcome_;
    QLabel* outcomeMark_;
    QLabel* outcomeText_;
    QLabel* version_;
    BrandButton* update_ = nullptr;
};
