#pragma once

class QCoreApplication;

// Qt's own texts (context menus, standard buttons, the print dialog, system error messages)
// in German on any system locale, from the Qt translations installed on the machine.
namespace GermanQt {

// Loads "qtbase_de" from Qt's translations folder into the application; false when the file
// is missing (Qt's texts then stay English).
bool install(QCoreApplication& app);

} // namespace GermanQt
