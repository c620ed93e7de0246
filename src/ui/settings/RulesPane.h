#pragma once

#include "ui/common/Picker.h"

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

    void sync(std::shared_ptr<const Choices> choices);

    // The height of a made row for a width, worked out once per width until its cells change:
    // a list that shows hundreds of rows at once does not lay out their wrapped names again.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void forgetRequested(const QString& key);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void make();
    void build();
    void refresh();

    Store& store_;
    QString key_;
    std::shared_ptr<const Choices> choices_;
    bool built_ = false;
    bool buildAsked_ = false;
    Hover* hover_;
    // The row's cells; the row itself has no layout, so that it can keep their heights.
    QWidget* content_ = nullptr;
    mutable QHash<int, int> heights_;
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

private:
    struct Forgotten {
        QString key;
        std::optional<QString> rule;
        std::optional<QString> envelope;
    };

    void sync();
    // Shows the rows that match the search.
    void filter();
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
    // All learned combinations, in the order shown.
    QStringList learned_;
};
