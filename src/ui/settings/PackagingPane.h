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
// Every keystroke writes the whole list back through the store; the row stays and follows
// the stored values without touching the field being typed in.
class PackagingRow : public QWidget {
    Q_OBJECT

public:
    PackagingRow(Store& store, QString id, QWidget* parent = nullptr);

    void sync();

    // The whole grams a weight shows as (halves away from zero); empty for none.
    static QString gramsText(std::optional<double> grams);
    // A typed weight: only its numeric characters, read as a number; none when nothing is
    // left or they read as no number. A number too large for a whole 64-bit count of grams
    // is refused: the stored weight stays.
    struct TypedWeight {
        std::optional<double> grams;
        bool refused = false;
    };
    static TypedWeight typedGrams(const QString& text);

private:
    std::optional<Packaging> packaging() const;
    void change(const std::function<void(Packaging&)>& edit);
    void typedWeight(QLineEdit* field, bool optional);

    Store& store_;
    QString id_;
    QLineEdit* name_;
    QLineEdit* grams_;
    QLineEdit* upTo_;
    CmField* length_;
    CmField* width_;
    CmField* thickness_;
    QList<QLabel*> unitLabels_;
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
