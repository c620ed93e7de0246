#include "app/QuitQuestion.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

void askQuitWhileBuying(QWidget* window, std::function<void()> quitAnyway) {
    auto* box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("quitWhileBuying"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Beenden"));
    box->setText(QStringLiteral("Ein Label wird gerade gekauft – trotzdem beenden?"));
    box->setInformativeText(QStringLiteral("Stapelmaus wartet noch auf die Antwort von Billbee "
                                           "und speichert das Label, dann endet es."));
    QPushButton* quit =
        box->addButton(QStringLiteral("Trotzdem beenden"), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("quitAnyway"));
    QPushButton* stay = box->addButton(QStringLiteral("Geöffnet lassen"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("stayOpen"));
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    QObject::connect(quit, &QPushButton::clicked, box, std::move(quitAnyway), Qt::QueuedConnection);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void askQuitUnsaved(QWidget* window, const QStringList& files, const QString& detail) {
    auto* box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("quitUnsaved"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Beenden"));
    box->setText(files.join(QStringLiteral(", ")) +
                 QStringLiteral(" nicht gespeichert – trotzdem beenden?"));
    box->setInformativeText(detail);
    QPushButton* quit =
        box->addButton(QStringLiteral("Trotzdem beenden"), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("quitAnyway"));
    QPushButton* stay = box->addButton(QStringLiteral("Geöffnet lassen"), QMessageBox::RejectRole);
    stay->setObjectName(QStringLiteral("stayOpen"));
    // Return keeps the application open: losing records takes a deliberate choice.
    box->setDefaultButton(stay);
    box->setEscapeButton(stay);
    QObject::connect(quit, &QPushButton::clicked, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
