#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>

class Settings;

// The number field of the settings panes: a length, shown and typed in the chosen length
// unit and stored in centimetres, or a plain number (grams). A comma or a point may be typed
// as the decimal mark; only numbers above 0 are taken. Every text that reads as such a number
// is stored at once; an emptied field stores none; other text is kept but stores nothing.
// While the stored value is the one the text reads as, the text is left alone, so typing is
// never reformatted under the cursor.
class CmField : public QLineEdit {
    Q_OBJECT

public:
    struct Binding {
        std::function<std::optional<double>()> get;
        std::function<void(std::optional<double>)> set;
    };

    static constexpr int fieldWidth = 64;

    CmField(Binding value, const QString& placeholder, bool length, Settings& settings,
            QWidget* parent = nullptr);

    // Text to a stored number: trimmed of blanks and tabs, "," read as ".", the whole text a
    // number in the C form, above 0 and finite and within a whole 64-bit number; a length in
    // "mm" is divided by 10. None when any of that fails.
    static std::optional<double> parse(const QString& text, bool length, const QString& unit);
    // A stored number to text: a length in "mm" times 10 and rounded to two decimals (halves
    // away from zero); then "%g" with a decimal comma. None gives the empty text.
    static QString format(std::optional<double> value, bool length, const QString& unit);

    // Follows a stored value that changed elsewhere (see the class comment).
    void sync();

private:
    QString unit() const;
    void edited(const QString& text);

    Binding value_;
    bool length_;
    Settings& settings_;
};

// Numbers that the settings panes refuse: not finite, or too large for a whole 64-bit number.
bool isStorableNumber(double value);
