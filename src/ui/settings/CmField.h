#pragma once

#include "model/Packaging.h"

#include <QLineEdit>
#include <functional>
#include <optional>

class Settings;

// The number field of the settings panes: a length, shown and typed in the chosen length
// unit and stored in centimetres; a weight in grams; or a packaging's weight, stored as whole
// grams. A length takes a comma or a point as the decimal mark; a weight is read as a German
// seller writes it (GermanGrams: "1.500" is 1500 g, "12,5" twelve and a half, "31,5 kg").
// Every text that reads as such a number is stored at once; an emptied field stores none;
// other text is kept while the seller types but stores nothing, and when the field is left
// the value it held when the seller came in is stored again and shown, with why the text was
// refused, so the figures stored on the way to a refused entry do not stay. While the stored
// value is
// the one the text reads as, the text is left alone, so typing is never reformatted under the
// cursor.
class CmField : public QLineEdit {
    Q_OBJECT

public:
    struct Binding {
        std::function<std::optional<double>()> get;
        std::function<void(std::optional<double>)> set;
    };

    enum class Kind {
        // Above 0, at most maxCm.
        length,
        // Above 0, at most maxGrams.
        grams,
        // 0 or more, at most maxGrams, rounded to whole grams (halves away from zero).
        wholeGrams,
    };

    static constexpr int fieldWidth = 64;
    static constexpr double maxCm = Packaging::maxCm;
    static constexpr double maxGrams = Packaging::maxGrams;

    CmField(Binding value, const QString& placeholder, Kind kind, Settings& settings,
            QWidget* parent = nullptr);

    // Text to a stored number: trimmed of blanks and tabs; a length the whole text a number in
    // the C form with "," read as ".", a weight as GermanGrams reads it; finite and within the
    // kind's range; a length in "mm" is divided by 10. None when any of that fails.
    static std::optional<double> parse(const QString& text, Kind kind, const QString& unit);
    // A stored number to text: a length in "mm" times 10 and rounded to two decimals (halves
    // away from zero), whole grams rounded; then "%g" with a decimal comma. None gives the
    // empty text.
    static QString format(std::optional<double> value, Kind kind, const QString& unit);
    // Why this text of this kind was refused, in a few words.
    static QString refusal(const QString& text, Kind kind, const QString& unit);

    // Follows a stored value that changed elsewhere (see the class comment).
    void sync();

signals:
    // The seller left the field with text that stores nothing; it shows the value from before
    // again.
    void refused(const QString& why);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString unit() const;
    void edited(const QString& text);

    Binding value_;
    Kind kind_;
    Settings& settings_;
    // The stored value when the seller came into the field, and whether an entry of this visit
    // has been stored since.
    std::optional<double> atFocus_;
    bool storedHere_ = false;
};
