/*
 * Reads the packing table's widgets back as plain values, so that a test compares ids, strings and
 * flags. Each helper looks its widgets up anew, by object name or type below the part passed in,
 * and keeps nothing between calls. Lists are sorted by place on the screen, since the order of
 * creation need not match it; the menu is read in the order of its layout.
 */
#include "MainWindowTesting.h"

#include "ui/main/MissingItemData.h"
#include "ui/main/QueueCard.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/MenuLine.h"
#include "ui/theme/MenuRow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <algorithm>

namespace mw {

QList<QueueCard*> railCards(const QWidget* rail) {
    QList<QueueCard*> cards = allNamed<QueueCard>(rail, QStringLiteral("queueCard"));
    // isHidden() tells of the card's own hiding, so cards still count while the rail itself is not
    // on screen.
    cards.removeIf([](const QueueCard* card) { return card->isHidden(); });
    std::sort(cards.begin(), cards.end(), [](const QueueCard* a, const QueueCard* b) {
        // top() is measured in the parent's coordinates, so the order holds for cards that share
        // one parent.
        return a->geometry().top() < b->geometry().top();
    });
    return cards;
}

QList<qint64> railOrder(const QWidget* rail) {
    QList<qint64> ids;
    for (const QueueCard* card : railCards(rail))
        ids << card->order().id;
    return ids;
}

QueueCard* cardOf(const QWidget* rail, qint64 id) {
    for (QueueCard* card : allNamed<QueueCard>(rail, QStringLiteral("queueCard")))
        if (card->order().id == id) return card;
    return nullptr;
}

QWidget* openMenu(const QWidget* bar) {
    for (QWidget* menu : allNamed(bar, QStringLiteral("actionMenu")))
        if (menu->isVisible()) return menu;
    return nullptr;
}

bool menuOpen(const QWidget* bar) {
    return openMenu(bar) != nullptr;
}

QWidget* confirmDialog(const QWidget* bar) {
    return bar->findChild<QWidget*>(QStringLiteral("confirmDialog"));
}

bool destructive(const QWidget* dialog) {
    const auto* confirm = named<BrandButton>(dialog, QStringLiteral("confirm"));
    return confirm->buttonStyle().look(confirm->state()).fill == Brand::alert;
}

bool showsBlocked(const QWidget* bar) {
    return named<QLabel>(bar, QStringLiteral("postageHint"))
               ->palette()
               .color(QPalette::WindowText) == Brand::alert;
}

QString combineCase(const QWidget* banner) {
    // A banner without a parent that was never shown counts as hidden in Qt too, though its
    // content is set. Only a banner inside a column can therefore answer "none".
    if (banner->isHidden() && banner->parentWidget() != nullptr) return QStringLiteral("none");
    if (!named(banner, QStringLiteral("combine"))->isHidden()) return QStringLiteral("siblings");
    if (named<QLabel>(banner, QStringLiteral("combineTitle"))
            ->text()
            .startsWith(QStringLiteral("Zusammengelegt:")))
        return QStringLiteral("combined");
    return QStringLiteral("unclear");
}

QStringList fieldKeys(const QWidget* panel) {
    // The rows as they show, top to bottom: a row may take another article when the parcel
    // changes, so the order they were made in says nothing.
    QList<const DataField*> fields;
    for (const DataField* field : panel->findChildren<DataField*>())
        if (field->isVisibleTo(panel)) fields << field;
    std::sort(fields.begin(), fields.end(), [panel](const DataField* a, const DataField* b) {
        // Rows may sit in different parents, so their heights are compared in the panel's
        // coordinates.
        return a->mapTo(panel, QPoint()).y() < b->mapTo(panel, QPoint()).y();
    });
    QStringList keys;
    for (const DataField* field : fields)
        keys << field->objectName();
    return keys;
}

QStringList menuEntries(const QWidget* bar) {
    const QWidget* menu = named(bar, QStringLiteral("actionMenu"));
    QStringList entries;
    for (int i = 0; i < menu->layout()->count(); ++i) {
        QWidget* widget = menu->layout()->itemAt(i)->widget();
        // A spacer or nested layout has no widget; both casts then give null and the item is left
        // out.
        if (auto* row = qobject_cast<MenuRow*>(widget)) {
            entries << row->text();
        } else if (qobject_cast<MenuLine*>(widget)) {
            entries << QStringLiteral("—");
        }
    }
    return entries;
}

} // namespace mw
