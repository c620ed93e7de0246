/*
 * Asks for confirmation before an order is cancelled or marked as shipped. The static functions
 * turn the order and the target state into the texts, and the constructor puts them into a
 * window-modal dialog with two buttons. The dialog keeps neither the order nor the state and
 * changes nothing itself: it only ends as accepted or rejected, and acting on that is up to its
 * caller.
 */
#include "ui/main/ConfirmDialog.h"

#include "ui/common/PlainText.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The destructive action in the alert colour, filled like the ink button.
class AlertButtonStyle final : public ButtonStyle {
public:
    QFont font() const override { return base_.font(); }
    qreal paddingX() const override { return base_.paddingX(); }
    qreal paddingY() const override { return base_.paddingY(); }
    qreal radius() const override { return base_.radius(); }
    // Takes over the ink button's look for the given state and replaces only the fill. The factor
    // 115 divides the colour's brightness by 1.15, so a value of 230 becomes 200 while the button
    // is hot or pressed.
    ButtonLook look(const ButtonState& state) const override {
        ButtonLook look = base_.look(state);
        look.fill = state.pressed || state.hot ? Brand::alert.darker(115) : Brand::alert;
        return look;
    }

private:
    // Size 14 as for the plain confirm button, so both variants have the same measures.
    InkButtonStyle base_{14};
};

} // namespace

// Empty when the address has neither a name nor a company; the message then has a gap where the
// recipient would stand.
QString ConfirmDialog::recipient(const Order& order) {
    const QString name = order.address.name();
    return name.isEmpty() ? order.address.company : name;
}

// Only 8 is told apart. Any other state gets the shipped wording, here and in the message and the
// button text, so a further state would need its own branch in all three.
QString ConfirmDialog::titleFor(int state) {
    return state == 8 ? QStringLiteral("Bestellung stornieren?")
                      : QStringLiteral("Als versendet markieren?");
}

// The bought label matters only for cancelling: with state 4 the flag is ignored and the last text
// is used.
QString ConfirmDialog::messageFor(const Order& order, int state, bool labelBought) {
    if (state == 8 && labelBought) {
        return QStringLiteral("Das Label für ") + recipient(order) +
               QStringLiteral(" ist schon gekauft. Stornieren hier erstattet das Porto nicht: "
                              "das Label musst du danach in Billbee stornieren. Die Bestellung "
                              "wird in Billbee auf „storniert“ gesetzt, das Label hier nicht "
                              "gedruckt.");
    }
    // Must come after the check for a bought label, which would otherwise never be reached for
    // state 8.
    if (state == 8) {
        return QStringLiteral("Setzt die Bestellung von ") + recipient(order) +
               QStringLiteral(" in Billbee auf „storniert“. Erstattung und Storno beim "
                              "Marktplatz (Etsy, Amazon …) musst du dort selbst erledigen.");
    }
    return QStringLiteral("Setzt die Bestellung von ") + recipient(order) +
           QStringLiteral(" in Billbee auf „versendet“, ohne ein Label zu kaufen. Je nach "
                          "Billbee-Regeln wird der Kunde benachrichtigt.");
}

QString ConfirmDialog::confirmTitleFor(int state) {
    return state == 8 ? QStringLiteral("In Billbee stornieren")
                      : QStringLiteral("Als versendet markieren");
}

ConfirmDialog::ConfirmDialog(const Order& order, int state, bool labelBought, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(titleFor(state));
    // Blocks the parent window while the question is open, not the other windows of the program.
    setWindowModality(Qt::WindowModal);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::surface);
    setPalette(palette);
    // Makes the widget fill itself with the window colour set in its palette just above.
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    auto* title =
        PlainText::label(titleFor(state), BrandFont::body(16, QFont::DemiBold), Brand::ink, this);
    title->setObjectName(QStringLiteral("confirmTitle"));
    auto* message = PlainText::label(messageFor(order, state, labelBought), BrandFont::body(13),
                                     Brand::inkSoft, this);
    message->setObjectName(QStringLiteral("confirmMessage"));
    message->setWordWrap(true);
    // A wrapping label can shrink to a narrow, tall block; the minimum keeps the lines readable.
    message->setMinimumWidth(360);
    column->addWidget(title);
    column->addWidget(message);
    column->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The stretch in front pushes both buttons to the right edge.
    buttons->addStretch(1);
    auto* cancel = new BrandButton(QStringLiteral("Abbrechen"), QuietButtonStyle(14), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Cancelling the order cannot be undone here: its button carries the alert colour.
    BrandButton* confirm = state == 8
                               ? new BrandButton(confirmTitleFor(state), AlertButtonStyle(), this)
                               : new BrandButton(confirmTitleFor(state), InkButtonStyle(14), this);
    confirm->setObjectName(QStringLiteral("confirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    // The button pressed reaches the caller only as the dialog's result, accepted or rejected.
    connect(confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}
