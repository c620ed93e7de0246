#pragma once

#include "ui/settings/Picker.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class BrandButton;
class Hover;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SettingsCard;
class Store;

// One learned article combination: its articles, the learned shipping product and
// packaging (each "Automatisch" when none is learned), and forgetting it. A row makes its
// controls when it first comes into view (or is asked for one).
class RuleRow : public QWidget {
    Q_OBJECT

public:
    RuleRow(Store& store, QString key, QWidget* parent = nullptr);

    // The choices every row offers, worked out once per change of the store.
    struct Choices {
        QList<Picker::Entry> products; // "Automatisch", then by carrier
        QSet<QString> productIds;
        QList<Picker::Entry> packagings; // "Automatisch", then the list
    };
    static Choices choices(const Store& store);

    const QString& key() const { return key_; }
    void sync(std::shared_ptr<const Choices> choices);
    bool isBuilt() const { return built_; }

    QLabel* namesLabel() { return made()->names_; }
    QLabel* keyLabel() { return made()->keyText_; }
    Picker* productPicker() { return made()->product_; }
    Picker* packagingPicker() { return made()->packaging_; }
    BrandButton* forgetButton() { return made()->forget_; }

signals:
    void forgetRequested(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RuleRow* made();
    void build();
    void refresh();

    Store& store_;
    QString key_;
    std::shared_ptr<const Choices> choices_;
    bool built_ = false;
    bool buildAsked_ = false;
    Hover* hover_;
    QLabel* names_;
    QLabel* keyText_;
    Picker* product_;
    Picker* packaging_;
    BrandButton* forget_;
};

// The learned-rules pane: every article combination the store has learned a shipping product
// or a packaging for, searchable from seven on, each changeable or forgettable with one undo.
class RulesPane : public QWidget {
    Q_OBJECT

public:
    explicit RulesPane(Store& store, QWidget* parent = nullptr);

    // The combination key in the form shown: "|" written as " · ".
    static QString shownKey(const QString& key);

    QLineEdit* searchField() const { return search_; }
    QWidget* undoBanner() const { return banner_; }
    QLabel* undoText() const { return bannerText_; }
    QPushButton* undoButton() const { return undo_; }
    SettingsCard* emptyCard() const { return emptyCard_; }
    SettingsCard* listCard() const { return listCard_; }
    QLabel* noMatch() const { return noMatch_; }
    QList<RuleRow*> rows() const;

private:
    struct Forgotten {
        QString key;
        std::optional<QString> rule;
        std::optional<QString> envelope;
    };

    void sync();
    void forget(const QString& key);
    void undo();

    Store& store_;
    QString query_;
    std::optional<Forgotten> forgotten_;
    QWidget* banner_;
    QLabel* bannerText_;
    QPushButton* undo_;
    SettingsCard* emptyCard_;
    QLineEdit* search_;
    SettingsCard* listCard_;
    QWidget* packagingTitle_;
    QLabel* noMatch_;
    QVBoxLayout* rowsLayout_;
    QHash<QString, RuleRow*> rows_;
    QStringList shown_;
};
