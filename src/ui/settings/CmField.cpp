#include "ui/settings/CmField.h"

#include "model/Packaging.h"
#include "model/Text.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "ui/common/BrandFieldStyle.h"

#include <charconv>
#include <cmath>

bool isStorableNumber(double value) {
    // 2^63: from here on a whole number of grams no longer fits 64 bits.
    return std::isfinite(value) && std::fabs(value) < 9223372036854775808.0;
}

CmField::CmField(Binding value, const QString& placeholder, bool length, Settings& settings,
                 QWidget* parent)
    : QLineEdit(parent)
    , value_(std::move(value))
    , length_(length)
    , settings_(settings) {
    BrandFieldStyle::apply(this);
    setPlaceholderText(placeholder);
    setFixedWidth(fieldWidth);
    setText(format(value_.get(), length_, unit()));
    connect(this, &QLineEdit::textEdited, this, &CmField::edited);
    if (length_)
        connect(&settings_, &Settings::changed, this, [this](const QString& key) {
            if (key == SettingsKeys::lengthUnit) setText(format(value_.get(), length_, unit()));
        });
}

QString CmField::unit() const {
    return Length::unit(settings_.text(SettingsKeys::lengthUnit));
}

std::optional<double> CmField::parse(const QString& text, bool length, const QString& unit) {
    QString cleaned = Text::trimmedOfSpacesAndTabs(text);
    cleaned.replace(u',', u'.');
    QByteArray bytes = cleaned.toUtf8();
    // The C form allows a leading "+", which from_chars does not read.
    if (bytes.startsWith('+') && !bytes.startsWith("+-")) bytes.remove(0, 1);
    if (bytes.isEmpty()) return std::nullopt;
    double number = 0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, number);
    if (error != std::errc() || stop != end) return std::nullopt;
    // "inf", "nan" and numbers beyond what a whole 64-bit number holds are refused.
    if (!isStorableNumber(number) || !(number > 0)) return std::nullopt;
    return length && unit == u"mm" ? number / 10 : number;
}

QString CmField::format(std::optional<double> value, bool length, const QString& unit) {
    if (!value) return QString();
    double shown = *value;
    if (length) shown = std::round(shown * (unit == u"mm" ? 10 : 1) * 100) / 100;
    return Format::g(shown).replace(u'.', u',');
}

void CmField::edited(const QString& text) {
    if (Text::trimmedOfSpacesAndTabs(text).isEmpty()) {
        value_.set(std::nullopt);
        return;
    }
    if (const auto number = parse(text, length_, unit())) value_.set(number);
}

void CmField::sync() {
    const std::optional<double> value = value_.get();
    const std::optional<double> typed = parse(text(), length_, unit());
    QString wanted = text();
    if (typed) {
        if (!value)
            wanted.clear();
        else if (*value != *typed)
            wanted = format(value, length_, unit());
    } else if (value) {
        wanted = format(value, length_, unit());
    }
    if (wanted != text()) setText(wanted);
}
