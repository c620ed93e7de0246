#pragma once

#include <QString>

// German names of countries from ICU's locale data ("AT" -> "Österreich").
namespace RegionNames {

// The German name of the region for a country code; the code itself when ICU knows none.
QString german(const QString& code);

} // namespace RegionNames
