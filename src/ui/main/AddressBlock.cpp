#include "ui/main/AddressBlock.h"

#include "store/Store.h"
#include "ui/common/BrandFieldStyle.h"
#include "ui/common/Caption.h"
#include "ui/common/PlainText.h"
#include "ui/common/Spinner.h"
#include "ui/common/StoreFollower.h"
#include "ui/common/WrapLabel.h"
#include "ui/main/EditingFocus.h"
#include "ui/main/OrMessage.h"
#include "ui/main/ParcelFacts.h"
#include "ui/main/Quote.h"
#include "ui/main/RegionNames.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

// --- AddressForm ------------------------------------------------------------------------

AddressForm::AddressForm(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    const auto row = [column] {
        auto* layout = new QHBoxLayout;
        layout->setSpacing(7);
        column->addLayout(layout);
        return layout;
    };
    column->addWidget(add(QStringLiteral("Firma")));
    QHBoxLayout* names = row();
    names->addWidget(add(QStringLiteral("Vorname")), 1);
    names->addWidget(add(QStringLiteral("Nachname")), 1);
    QHBoxLayout* street = row();
    street->addWidget(add(QStringLiteral("Straße")), 1);
    QLineEdit* number = add(QStringLiteral("Nr."));
    number->setFixedWidth(58);
    street->addWidget(number);
    column->addWidget(add(QStringLiteral("Adresszusatz")));
    QHBoxLayout* place = row();
    QLineEdit* zip = add(QStringLiteral("PLZ"));
    zip->setFixedWidth(74);
    place->addWidget(zip);
    place->addWidget(add(QStringLiteral("Ort")), 1);
}

QLineEdit* AddressForm::add(const QString& label) {
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(label);
    field->setObjectName(label);
    BrandFieldStyle::apply(field);
    fields_.append(field);
    return field;
}

QLineEdit* AddressForm::field(const QString& label) const {
    for (QLineEdit* f : fields_) {
        if (f->placeholderText() == label) return f;
    }
    return nullptr;
}

void AddressForm::setDraft(const AddressFields& draft) {
    kept_ = draft;
    field(QStringLiteral("Firma"))->setText(draft.company);
    field(QStringLiteral("Vorname"))->setText(draft.firstName);
    field(QStringLiteral("Nachname"))->setText(draft.lastName);
    field(QStringLiteral("Straße"))->setText(draft.street);
    field(QStringLiteral("Nr."))->setText(draft.houseNumber);
    field(QStringLiteral("Adresszusatz"))->setText(draft.line2);
    field(QStringLiteral("PLZ"))->setText(draft.zip);
    field(QStringLiteral("Ort"))->setText(draft.city);
}

AddressFields AddressForm::draft() const {
    AddressFields fields = kept_;
    fields.company = field(QStringLiteral("Firma"))->text();
    fields.firstName = field(QStringLiteral("Vorname"))->text();
    fields.lastName = field(QStringLiteral("Nachname"))->text();
    fields.street = field(QStringLiteral("Straße"))->text();
    fields.houseNumber = field(QStringLiteral("Nr."))->text();
    fields.line2 = field(QStringLiteral("Adresszusatz"))->text();
    fields.zip = field(QStringLiteral("PLZ"))->text();
    fields.city = field(QStringLiteral("Ort"))->text();
    return fields;
}

// --- AddressBlock -----------------------------------------------------------------------

AddressBlock::AddressBlock(Store& store, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , storeAlive_(&store) {
    setObjectName(QStringLiteral("addressBlock"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(new Caption(QStringLiteral("Lieferadresse"), this));

    // Display view.
    display_ = new QWidget(this);
    auto* shown = new QVBoxLayout(display_);
    shown->setContentsMargins(0, 0, 0, 0);
    shown->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    address_ = PlainText::label(QString(), BrandFont::body(17), Brand::ink, display_);
    address_->setObjectName(QStringLiteral("address"));
    address_->setWordWrap(true);
    PlainText::makeSelectable(address_);
    // The country line carries the flag, a colour emoji that is costly to lay out again.
    country_ = new WrapLabel(display_);
    country_->setObjectName(QStringLiteral("country"));
    country_->setTextFormat(Qt::PlainText);
    country_->setFont(BrandFont::body(17, QFont::DemiBold));
    country_->setFocusPolicy(Qt::NoFocus);
    PlainText::setColor(country_, Brand::ink);
    PlainText::makeSelectable(country_);
    lines->addWidget(address_);
    lines->addWidget(country_);
    shown->addLayout(lines);

    reasonsBox_ = new QWidget;
    reasonsBox_->setObjectName(QStringLiteral("reasonList"));
    auto* reasonColumn = new QVBoxLayout(reasonsBox_);
    reasonColumn->setContentsMargins(0, 0, 0, 0);
    reasonColumn->setSpacing(3);
    released_ = PlainText::label(QStringLiteral("Druck trotzdem freigegeben."),
                                 BrandFont::body(13, QFont::Medium), Brand::inkSoft, reasonsBox_);
    released_->setObjectName(QStringLiteral("released"));
    released_->setWordWrap(true);
    reasonColumn->addWidget(released_);
    reasons_ = new Quote(Brand::alert, reasonsBox_, display_);
    reasons_->setObjectName(QStringLiteral("reasons"));
    shown->addWidget(reasons_);

    complete_ = new QWidget(display_);
    complete_->setObjectName(QStringLiteral("complete"));
    auto* ok = new QHBoxLayout(complete_);
    ok->setContentsMargins(0, 0, 0, 0);
    ok->setSpacing(6);
    auto* check = new QLabel(complete_);
    check->setPixmap(BrandIcon::pixmap(QStringLiteral("checkmark.circle.fill"), Brand::ok, 13,
                                       devicePixelRatioF()));
    ok->addWidget(check);
    ok->addWidget(PlainText::label(QStringLiteral("Adresse sieht vollständig aus"),
                                   BrandFont::body(13, QFont::Medium), Brand::ok, complete_));
    ok->addStretch(1);
    shown->addWidget(complete_);

    edit_ = new BrandButton(QStringLiteral("Adresse ändern"), GhostButtonStyle(13), display_);
    edit_->setObjectName(QStringLiteral("editAddress"));
    shown->addWidget(edit_, 0, Qt::AlignLeft);
    column->addWidget(display_);

    // Edit view.
    editor_ = new QWidget(this);
    auto* editing = new QVBoxLayout(editor_);
    editing->setContentsMargins(0, 0, 0, 0);
    editing->setSpacing(12);
    form_ = new AddressForm(editor_);
    form_->setObjectName(QStringLiteral("addressForm"));
    editing->addWidget(form_);
    errorLabel_ = PlainText::label(QString(), BrandFont::body(13), Brand::alert, editor_);
    errorLabel_->setObjectName(QStringLiteral("addressError"));
    errorLabel_->setWordWrap(true);
    editing->addWidget(errorLabel_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    save_ = new BrandButton(QStringLiteral("Sichern"), InkButtonStyle(13), editor_);
    save_->setObjectName(QStringLiteral("saveAddress"));
    cancel_ = new BrandButton(QStringLiteral("Abbrechen"), QuietButtonStyle(13), editor_);
    cancel_->setObjectName(QStringLiteral("cancelAddress"));
    spinner_ = new Spinner(16, Brand::honey, editor_);
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    buttons->addWidget(spinner_);
    buttons->addStretch(1);
    editing->addLayout(buttons);
    column->addWidget(editor_);
    editor_->hide();
    // As tall as the wrapped texts need at the column's width, which is more than the height
    // they need at their natural width: capped there, the rows would be squeezed (prices and
    // limits losing their descenders). The column's stretch below takes what is left over.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    connect(edit_, &QAbstractButton::clicked, this, &AddressBlock::startEditing);
    connect(save_, &QAbstractButton::clicked, this, &AddressBlock::save);
    connect(cancel_, &QAbstractButton::clicked, this, &AddressBlock::cancel);
    // From the keyboard: Return in a field saves, Escape anywhere in the form cancels.
    for (QLineEdit* field : form_->fields()) {
        connect(field, &QLineEdit::returnPressed, this, &AddressBlock::save);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), editor_);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &AddressBlock::cancel);
    new StoreFollower(store_, this, parcelChanges, [this] { sync(); });
    sync();
}

AddressBlock::~AddressBlock() {
    // An open form that goes away (another parcel, the parcel gone) gives the editing flag
    // back, or the keys, printing and polling would stay locked with no form left to close.
    if (editing_ && storeAlive_) {
        storeAlive_->setEditing(false);
    }
}

QString AddressBlock::countryLine(const Order& order) {
    QStringList parts{order.flag(), RegionNames::german(order.country)};
    if (!order.country.isEmpty() && order.country != QStringLiteral("DE")) {
        parts << QStringLiteral("· Ausland");
    }
    parts.removeAll(QString());
    return parts.join(u' ');
}

void AddressBlock::sync() {
    if (std::optional<Order> current = store_.current()) {
        if (current->id != order_.id && editing_) {
            // The form belonged to the parcel shown before: it goes, and so does its error; a
            // save under way finishes in the store without coming back here.
            ++abandoned_;
            saving_ = false;
            error_.clear();
            closeForm();
        }
        order_ = std::move(*current);
    }
    // A parcel standing in for orders that have left the open orders knows no address, only
    // what the record of its bought label holds: the recipient and the place. There is
    // nothing to check or correct in it.
    const bool standIn = ParcelFacts::standsIn(store_, order_.id);
    QStringList lines = order_.address.lines();
    if (standIn) {
        const QString place = ParcelFacts::recordedPlace(store_, order_.id);
        if (!place.isEmpty()) lines.append(place);
    }
    PlainText::setText(address_, lines.join(u'\n'));
    address_->setVisible(!address_->text().isEmpty());
    PlainText::setText(country_, countryLine(order_));
    country_->setVisible(!country_->text().isEmpty());
    const bool abroad = !order_.country.isEmpty() && order_.country != QStringLiteral("DE");
    PlainText::setColor(country_, abroad ? Brand::alert : Brand::ink);

    const QStringList reasons = standIn ? QStringList{} : store_.blockReasons(order_);
    setReasons(reasons);
    reasons_->setVisible(!reasons.isEmpty());
    released_->setVisible(store_.overrides().contains(order_.id));
    complete_->setVisible(reasons.isEmpty() && !standIn);

    // An existing shipment alone is nothing to correct in the address.
    const bool correct = !reasons.isEmpty() && !(order_.hasShipment && reasons.size() == 1);
    if (correct != editIsCorrect_) {
        editIsCorrect_ = correct;
        if (correct) {
            edit_->setText(QStringLiteral("Korrigieren"));
            edit_->setButtonStyle(InkButtonStyle(13));
        } else {
            edit_->setText(QStringLiteral("Adresse ändern"));
            edit_->setButtonStyle(GhostButtonStyle(13));
        }
    }
    // The label once bought carries the address as it was: a change now would not reach it.
    edit_->setVisible(!store_.printed().contains(order_.id) && !store_.awaitsReprint(order_.id));
    // The label being bought goes to the address as it is: the button says so.
    const std::optional<QString> refused = store_.changeRefused(order_.id);
    edit_->setEnabled(!refused);
    edit_->setToolTip(refused.value_or(QString()));
    syncForm();
}

void AddressBlock::setReasons(const QStringList& reasons) {
    // The labels stay and take the new texts; only a longer or shorter list adds or drops one.
    auto* column = static_cast<QVBoxLayout*>(reasonsBox_->layout());
    while (reasonLabels_.size() > reasons.size()) {
        QLabel* label = reasonLabels_.takeLast();
        column->removeWidget(label);
        label->hide();
        label->deleteLater();
    }
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        if (i < reasonLabels_.size()) {
            PlainText::setText(reasonLabels_[i], reasons[i]);
            continue;
        }
        QLabel* label = PlainText::label(reasons[i], BrandFont::body(13, QFont::Medium),
                                         Brand::alert, reasonsBox_);
        label->setWordWrap(true);
        column->insertWidget(static_cast<int>(i), label);
        reasonLabels_.append(label);
    }
}

void AddressBlock::syncForm() {
    display_->setVisible(!editing_);
    editor_->setVisible(editing_);
    PlainText::setText(errorLabel_, error_);
    errorLabel_->setVisible(!error_.isEmpty());
    save_->setEnabled(!saving_);
    cancel_->setEnabled(!saving_);
    spinner_->setVisible(saving_);
    EditingFocus::markEditor(editor_, editing_);
}

void AddressBlock::startEditing() {
    if (editing_ || store_.printed().contains(order_.id) || store_.awaitsReprint(order_.id) ||
        store_.changeRefused(order_.id))
        return;
    openedByKeyboard_ = edit_->hasFocus();
    form_->setDraft(order_.address);
    editing_ = true;
    store_.setEditing(true);
    syncForm();
    // The cursor waits in the first field, for the seller who opened the form by keyboard.
    form_->fields().first()->setFocus(Qt::OtherFocusReason);
}

void AddressBlock::cancel() {
    if (!editing_ || saving_) return;
    error_.clear();
    closeForm();
    // Given up from the keyboard, the form hands the focus back to the button that opened
    // it; opened by a click, the focus stays with the window, whose Return prints.
    if (openedByKeyboard_ && edit_->isVisible()) edit_->setFocus(Qt::OtherFocusReason);
}

void AddressBlock::closeForm() {
    // The focus leaves the form before it hides, so it does not wander into another field.
    EditingFocus::toNeutral(this);
    editing_ = false;
    closeAfterSave_ = false;
    syncForm();
    store_.setEditing(false);
}

void AddressBlock::save() {
    if (!editing_ || saving_) return;
    saving_ = true;
    syncForm();
    // The callback never runs once this block is gone; the store finishes the save anyway.
    QCoro::connect(orMessage(store_.saveAddress(form_->draft(), order_),
                             QStringLiteral("Die Adresse konnte nicht gespeichert werden.")),
                   this, [this, form = abandoned_](std::optional<QString> message) {
                       if (form == abandoned_) saved(std::move(message));
                   });
}

void AddressBlock::saved(std::optional<QString> message) {
    saving_ = false;
    if (message && !closeAfterSave_) {
        error_ = *message;
        syncForm();
        return;
    }
    error_ = message.value_or(QString());
    if (closeAfterSave_) error_.clear();
    closeForm();
}

void AddressBlock::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Another page hides the packing table: an open form closes, so the editing flag does not
    // stay on for a form nobody sees. A save that runs closes the form when it returns.
    if (!event->spontaneous() && editing_) {
        if (saving_) {
            closeAfterSave_ = true;
        } else {
            cancel();
        }
    }
}
