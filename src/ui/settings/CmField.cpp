#include "ui/settings/CmField.h"

#include "model/Text.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "ui/common/BrandFieldStyle.h"

#include <QFocusEvent>
#include <QHideEvent>
#include <cmath>

namespace {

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
    , settings_(settings)
    , shownUnit_(unit()) {
    BrandFieldStyle::apply(this);
    setPlaceholderText(placeholder);
    setFixedWidth(fieldWidth);
    setText(format(value_.get(), kind_, shownUnit_));
    connect(this, &QLineEdit::returnPressed, this, [this] {
        finish();
        visiting_ = hasFocus();
    });
    if (kind_ == Kind::length)
        connect(&settings_, &Settings::changed, this, [this](const QString& key) {
            if (key == SettingsKeys::lengthUnit) unitChanged();
        });
}

QString CmField::unit() const {
    return Length::unit(settings_.text(SettingsKeys::lengthUnit));
}

std::optional<double> CmField::parse(const QString& text, Kind kind, const QString& unit) {
    return TypedFigure::read(text, kind, unit);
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
    return TypedFigure::refusal(text, kind, unit);
}

bool CmField::store() {
    std::optional<double> wanted;
    if (!Text::trimmedOfSpacesAndTabs(text()).isEmpty()) {
        wanted = parse(text(), kind_, shownUnit_);
        if (!wanted) return false;
    }
    // Tab through a field rewrites nothing.
    if (value_.get() != wanted) value_.set(wanted);
    return true;
}

void CmField::finish() {
    const QString typed = text();
    const bool stored = store();
    visiting_ = false;
    // Done, the field shows what is stored, in its own form ("31,5 kg" as 31500).
    const QString shown = format(value_.get(), kind_, shownUnit_);
    if (shown != text()) setText(shown);
    if (!stored) emit refused(refusal(typed, kind_, shownUnit_));
}

void CmField::unitChanged() {
    const QString now = unit();
    if (now == shownUnit_) return;
    // A figure typed in the unit before is stored as meant; text that reads as nothing stays
    // while the seller is at it.
    const bool keepText = visiting_ && !store();
    shownUnit_ = now;
    if (!keepText) setText(format(value_.get(), kind_, shownUnit_));
}

void CmField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    visiting_ = true;
}

void CmField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!visiting_) return;
    // The rest of the application works with a figure that reads while the seller is away.
    if (isPassing(event))
        store();
    else
        finish();
}

void CmField::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    // The window closed (or the pane went) with the seller in the field: done here, whatever
    // focus event follows or does not.
    if (visiting_) finish();
}

void CmField::sync() {
    if (visiting_) return;
    const QString shown = format(value_.get(), kind_, shownUnit_);
    if (shown != text()) setText(shown);
}
