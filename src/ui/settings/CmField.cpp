#include "ui/settings/CmField.h"

#include "model/GermanGrams.h"
#include "model/Packaging.h"
#include "model/Text.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/WeightHint.h"

#include <QFocusEvent>
#include <QHideEvent>
#include <charconv>
#include <cmath>

namespace {

// The whole text as a number in the C form, "," read as "."; none when anything is left over
// or the number is not finite.
std::optional<double> readNumber(QString text) {
    text.replace(u',', u'.');
    QByteArray bytes = text.toUtf8();
    // The C form allows a leading "+", which from_chars does not read.
    if (bytes.startsWith('+') && !bytes.startsWith("+-")) bytes.remove(0, 1);
    if (bytes.isEmpty()) return std::nullopt;
    double number = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, number);
    if (error != std::errc() || stop != end || !std::isfinite(number)) return std::nullopt;
    return number;
}

bool isMillimetres(CmField::Kind kind, const QString& unit) {
    return kind == CmField::Kind::length && unit == u"mm";
}

// Another window or a menu in front is no leaving for good: the seller comes back to the text.
bool isPassing(const QFocusEvent* event) {
    return event->reason() == Qt::ActiveWindowFocusReason ||
           event->reason() == Qt::PopupFocusReason;
}

} // namespace

CmField::CmField(Binding value, const QString& placeholder, Kind kind, Settings& settings,
                 QWidget* parent)
    : QLineEdit(parent)
    , value_(std::move(value))
    , kind_(kind)
    , settings_(settings) {
    BrandFieldStyle::apply(this);
    setPlaceholderText(placeholder);
    setFixedWidth(fieldWidth);
    setText(format(value_.get(), kind_, unit()));
    connect(this, &QLineEdit::textEdited, this, &CmField::edited);
    if (kind_ == Kind::length)
        connect(&settings_, &Settings::changed, this, [this](const QString& key) {
            // What the seller is still typing is theirs; a stored figure follows the unit.
            if (key == SettingsKeys::lengthUnit && !(visiting_ && unreadable_))
                setText(format(value_.get(), kind_, unit()));
        });
}

QString CmField::unit() const {
    return Length::unit(settings_.text(SettingsKeys::lengthUnit));
}

std::optional<double> CmField::parse(const QString& text, Kind kind, const QString& unit) {
    const QString cleaned = Text::trimmedOfSpacesAndTabs(text);
    if (kind == Kind::length) {
        const auto number = readNumber(cleaned);
        if (!number || !(*number > 0)) return std::nullopt;
        const double cm = isMillimetres(kind, unit) ? *number / 10 : *number;
        if (cm > maxCm) return std::nullopt;
        return cm;
    }
    const auto grams = GermanGrams::read(cleaned).grams;
    if (!grams || *grams > maxGrams) return std::nullopt;
    if (kind == Kind::grams) return *grams > 0 ? grams : std::nullopt;
    if (*grams < 0) return std::nullopt;
    return std::round(*grams);
}

QString CmField::format(std::optional<double> value, Kind kind, const QString& unit) {
    if (!value) return QString();
    double shown = *value;
    if (kind == Kind::length)
        shown = std::round(shown * (isMillimetres(kind, unit) ? 10 : 1) * 100) / 100;
    if (kind == Kind::wholeGrams) {
        // A weight from elsewhere beyond a 64-bit count of grams is shown as it is.
        const double whole = std::round(shown);
        if (std::fabs(whole) < 9223372036854775808.0)
            return QString::number(static_cast<qint64>(whole));
    }
    return Format::g(shown).replace(u'.', u',');
}

QString CmField::refusal(const QString& text, Kind kind, const QString& unit) {
    if (kind != Kind::length) return WeightHint::refusal(text, kind == Kind::wholeGrams);
    return unit == u"mm" ? QStringLiteral("Nur Maße über 0 bis 5000 mm.")
                         : QStringLiteral("Nur Maße über 0 bis 500 cm.");
}

void CmField::edited(const QString& text) {
    unreadable_ = false;
    if (Text::trimmedOfSpacesAndTabs(text).isEmpty()) {
        value_.set(std::nullopt);
        storedHere_ = true;
        return;
    }
    if (const auto number = parse(text, kind_, unit())) {
        value_.set(number);
        storedHere_ = true;
        return;
    }
    unreadable_ = true;
}

void CmField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Also the focus the field gets with its window: the value from before is the one the
    // seller found here.
    if (visiting_) return;
    visiting_ = true;
    atFocus_ = value_.get();
    storedHere_ = false;
}

void CmField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!visiting_) return;
    // Until the seller is back, the rest of the application works with the value from before.
    if (isPassing(event))
        putBack();
    else
        leave();
}

void CmField::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    // The window closed (or the pane went) with the seller in the field: the visit ends here,
    // whatever focus event follows or does not.
    if (visiting_) leave();
}

bool CmField::holdsRefusedText() const {
    return !Text::trimmedOfSpacesAndTabs(text()).isEmpty() && !parse(text(), kind_, unit());
}

void CmField::putBack() {
    if (holdsRefusedText() && storedHere_ && value_.get() != atFocus_) value_.set(atFocus_);
}

void CmField::leave() {
    const QString typed = text();
    const bool wasRefused = holdsRefusedText();
    putBack();
    visiting_ = false;
    storedHere_ = false;
    unreadable_ = false;
    // Left, the field shows what is stored, in its own form ("31,5 kg" as 31500).
    const QString stored = format(value_.get(), kind_, unit());
    if (stored != text()) setText(stored);
    if (wasRefused) emit refused(refusal(typed, kind_, unit()));
}

void CmField::sync() {
    const std::optional<double> value = value_.get();
    const std::optional<double> typed = parse(text(), kind_, unit());
    QString wanted = text();
    if (typed) {
        if (!value)
            wanted.clear();
        else if (*value != *typed)
            wanted = format(value, kind_, unit());
    } else if (value && !visiting_) {
        // Text the seller is still at stays: an emptied field for the next figure (a weight
        // that stores 0 for empty shows it once the field is left), or one that stores nothing
        // yet.
        wanted = format(value, kind_, unit());
    }
    if (wanted != text()) setText(wanted);
}
