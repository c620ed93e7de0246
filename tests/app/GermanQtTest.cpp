// Qt's own texts in German, whatever the system locale says.
#include "app/GermanQt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

TEST(GermanQt, StandardButtonsMenusAndSystemErrorsSpeakGerman) {
    // A US English default comes first, so German texts below can only stem from install and not
    // from the locale of the machine running the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(GermanQt::install(*qApp));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));

    QLineEdit field;
    // The caller owns the menu this returns. Declared after the field, it is destroyed before it.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << action->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("Alles auswählen\tStrg+A")))
        << entries.join(u'|').toStdString();

    // What a failed start of a print tool says after "Druck fehlgeschlagen: ".
    QProcess process;
    process.start(QStringLiteral("/nonexistent/lp"), {});
    EXPECT_FALSE(process.waitForStarted());
    EXPECT_TRUE(process.errorString().contains(QStringLiteral("konnte nicht gefunden werden")))
        << process.errorString().toUtf8().toStdString();

    // The installed translators are children of qApp and would stay in force for later tests in
    // the same process. findChildren returns its own list, so deleting them inside the loop does
    // not disturb the iteration.
    for (QTranslator* translator : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QLocale::setDefault(QLocale::system());
}
