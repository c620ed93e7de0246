/*
 * Loads Qt's German texts into a translator owned by the application, and deletes that translator
 * at once when the load fails.
 */
#include "app/GermanQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace GermanQt {

bool install(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace GermanQt
