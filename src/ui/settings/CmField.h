#pragma once

#include "model/Packaging.h"
#include "ui/common/TypedFigure.h"

#include <QLineEdit>
#include <functional>
#include <optional>

class Settings;

// The number field of the settings panes: a length, shown and typed in the chosen length
// unit and stored in centimetres; a weight in grams; or a packaging's weight, stored as whole
// grams. A length takes a comma or a point as the decimal mark; a weight is read as a German
// seller writes it (GermanGrams: "1.500" is 1500 g, "12,5" twelve and a half, "31,5 kg"), each
// by the rule of its value that the files' readers apply too (TypedFigure).
// The field stores its figure when the seller is done with it: on leaving the field (Tab, a
// click elsewhere), on Return, when its window or pane goes, and when the application quits
// or the session ends (both take the focus from the field first). Nothing is stored while the
// seller types, so no figure on the way ("1", "10", "101" of "101 kg") is ever kept, by any way
// out, a crash included. An emptied field stores none; a text that does not read stores
// nothing: leaving, the field shows the stored value again and tells why the text was refused.
// Another window or a menu in front stores a figure that reads and keeps any text for the
// seller's return. While the seller is in the field, the store's changes leave the text alone.
class CmField : public QLineEdit {
    Q_OBJECT

public:
    struct Binding {
        std::function<std::optional<double>()> get;
        std::function<void(std::optional<double>)> set;
    };

    using Kind = TypedFigure::Kind;

    static constexpr int fieldWidth = 64;

    CmField(Binding value, const QString& placeholder, Kind kind, Settings& settings,
            QWidget* parent = nullptr);

    // Text to a stored number (TypedFigure::read): none when it does not read or breaks the
    // value's rule.
    static std::optional<double> parse(const QString& text, Kind kind, const QString& unit);
    // A stored number to text: a length in "mm" times 10 and rounded to two decimals (halves
    // away from zero), whole grams rounded; then "%g" with a decimal comma. None gives the
    // empty text.
    static QString format(std::optional<double> value, Kind kind, const QString& unit);
    // Why this text of this kind was refused, in a few words.
    static QString refusal(const QString& text, Kind kind, const QString& unit);

    // Follows a stored value that changed elsewhere, unless the seller is in the field.
    void sync();

signals:
    // The seller was done with text that stores nothing; the field shows the stored value
    // again.
    void refused(const QString& why);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString unit() const;
    // Stores what the text stands for, when it differs from the stored value: none for an
    // empty text, the figure for one that reads. False for a text that reads as nothing.
    bool store();
    // The seller is done: the text stored, the stored value shown, a refusal told.
    void finish();
    void unitChanged();

    Binding value_;
    Kind kind_;
    Settings& settings_;
    // The unit the text is written in: a change of the setting reformats it only after a
    // figure typed in the unit before was stored.
    QString shownUnit_;
    // From the focus coming in, by whatever road, until the seller is done; a window that
    // goes to the back and comes again does not end it.
    bool visiting_ = false;
};
