#pragma once

#include "model/Packaging.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class BrandButton;
class CmField;
class Picker;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class Store;

// One packaging of the list: name, own weight, suggest-up-to weight and outer dimensions.
// Every keystroke that reads as a value writes the whole list back through the store; the row
// stays and follows the stored values without touching the field being typed in. A refused
// entry is replaced by the stored value when the field is left, with a hint why under the row.
class PackagingRow : public QWidget {
    Q_OBJECT

public:
    PackagingRow(Store& store, QString id, QWidget* parent = nullptr);

    void sync();

private:
    std::optional<Packaging> packaging() const;
    void change(const std::function<void(Packaging&)>& edit);

    Store& store_;
    QString id_;
    QLineEdit* name_;
    CmField* grams_;
    CmField* upTo_;
    CmField* length_;
    CmField* width_;
    CmField* thickness_;
    QList<QLabel*> unitLabels_;
    QLabel* hint_;
    BrandButton* delete_;
};

// The packagings pane: the length unit of all windows and the seller's packagings.
class PackagingPane : public QWidget {
    Q_OBJECT

public:
    explicit PackagingPane(Store& store, QWidget* parent = nullptr);

private:
    void sync();

    Store& store_;
    Picker* unit_;
    QLabel* empty_;
    QWidget* header_;
    QVBoxLayout* rowsLayout_;
    // Kept per packaging id (a repeated id gets one row per occurrence).
    QHash<QString, PackagingRow*> rows_;
    QList<QString> order_;
    BrandButton* add_;
};
