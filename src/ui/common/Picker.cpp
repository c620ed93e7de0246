/*
 * A combo box that keeps its full list of entries apart from the items Qt holds, so that the items
 * can be built late. setEntries stores the list and the current value, and fill turns them into
 * items: all of them, or just the current one until the pop-up opens or a key is pressed. A choice
 * by the user goes out as picked, while a rebuild stays silent.
 */
#include "ui/common/Picker.h"

#include "ui/theme/Brand.h"
#include "ui/theme/BrandFont.h"

#include <QPainter>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

Picker::Picker(QWidget* parent) : QComboBox(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFont(BrandFont::body(14));
    // The width hint comes from a minimum number of characters and not from the items, so it stays
    // the same when a lazy list is filled.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setStyleSheet(QStringLiteral("QComboBox { background-color: %1; color: %2; border: 1px solid "
                                 "%3; border-radius: 8px; padding: 5px 4px 5px 9px; }"
                                 "QComboBox::drop-down { border: none; width: 22px; }"
                                 "QComboBox QAbstractItemView { background-color: %1; color: %2;"
                                 " selection-background-color: %4; selection-color: %2; }")
                      .arg(Brand::surface.name(), Brand::ink.name(), Brand::line.name(),
                           Brand::honeyTint.name()));
    // Qt sends activated for a user's choice only, even when the same entry is chosen again, so
    // picked can repeat a value.
    connect(this, &QComboBox::activated, this, [this](int index) {
        current_ = itemData(index).toString();
        emit picked(current_);
    });
}

void Picker::setEntries(const QList<Entry>& entries, const QString& current, bool lazy) {
    entries_ = entries;
    current_ = current;
    fill(!lazy);
}

void Picker::fill(bool all) {
    const QSignalBlocker quiet(this);
    clear();
    for (const Entry& entry : std::as_const(entries_)) {
        if (!all && (entry.section || entry.value != current_)) continue;
        addItem(entry.text, entry.value);
        if (entry.section) {
            auto* items = qobject_cast<QStandardItemModel*>(model());
            QStandardItem* title = items->item(count() - 1);
            title->setEnabled(false);
            QFont font = title->font();
            font.setBold(true);
            title->setFont(font);
            // A title has no value and so fails the isValid test below. Without that test it would
            // read as an empty string and match an empty current_.
            title->setData(QVariant(), Qt::UserRole);
        }
    }
    filled_ = all;
    int index = -1;
    for (int i = 0; i < count() && index < 0; ++i)
        if (itemData(i).isValid() && itemData(i).toString() == current_) index = i;
    // Set even when it is -1: Qt selects the first item by itself when an empty box gets one.
    setCurrentIndex(index);
}

void Picker::showPopup() {
    if (!filled_) fill(true);
    QComboBox::showPopup();
}

void Picker::keyPressEvent(QKeyEvent* event) {
    // Filled before the base class sees the key, as it can only move among items that exist.
    if (!filled_) fill(true);
    QComboBox::keyPressEvent(event);
}

void Picker::paintEvent(QPaintEvent*) {
    // The box without its text, then the text cut with "…" where the field ends: a long entry
    // ("Systemstandard (…)" with a long queue name) never runs into the chevron.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QString text = option.currentText;
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.setPen(Brand::ink);
    painter.drawText(field, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text, Qt::ElideRight, field.width()));
    // The styled box has no arrow of its own: a small chevron says that it opens.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Brand::inkSoft, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // For a box of 200 by 30 the centre is (187, 15), and the chevron runs through (183, 13),
    // (187, 17) and (191, 13).
    const QPointF centre(width() - 13, height() / 2.0);
    painter.drawPolyline(
        QList<QPointF>{centre + QPointF(-4, -2), centre + QPointF(0, 2), centre + QPointF(4, -2)});
}
