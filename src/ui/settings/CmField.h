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
// other text is kept while the seller types but stores nothing. However the seller leaves the
// field with such text (Tab, a click, the window closed or gone to the back), the value the
// field held when the seller came in is stored again, so the figures stored on the way to a
// refused entry ("1", "10", "101" of "101 kg") never stay. Left for good, the field shows that
// value with why the text was refused; a window that only went to the back keeps the text for
// the seller's return. While the stored value is the one the text reads as, or the seller is
// still at unreadable text, the text is left alone, so typing is never reformatted under the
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
    void hideEvent(QHideEvent* event) override;

private:
    QString unit() const;
    void edited(const QString& text);
    // Text that is not empty and reads as no number of the kind.
    bool holdsRefusedText() const;
    // Stores the value from before again when the text is refused.
    void putBack();
    // Ends the seller's visit: the value from before back for a refused text, the stored value
    // shown, and the refusal told.
    void leave();

    Binding value_;
    Kind kind_;
    Settings& settings_;
    // A visit lasts from the focus coming in, by whatever road, until the seller leaves for
    // good; a window that goes to the back and comes again does not end it.
    bool visiting_ = false;
    // The stored value when the visit began, and whether an entry of it has been stored since.
    std::optional<double> atFocus_;
    bool storedHere_ = false;
    // The text is what the seller typed and it stores nothing: kept until the visit ends.
    bool unreadable_ = false;
};
