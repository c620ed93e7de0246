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
// The name is written at each keystroke, a figure when the seller is done with its field
// (CmField), each time as the whole list through the store; the row stays and follows the
// stored values without touching the field being typed in. A refused figure is replaced by
// the stored value, with a hint why under the row.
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

protected:
    // Tab goes down the pane as it reads: the unit, each packaging's controls in list order,
    // "Verpackung hinzufügen", then on out of the pane. Taken from the rows as they stand, not
    // from the window's focus chain, where rows made later would come after the button and a
    // control that is not polished yet would be left out.
    bool focusNextPrevChild(bool next) override;

private:
    void sync();
    QList<QWidget*> tabStops() const;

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
