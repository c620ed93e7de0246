/*
 * Joins address parts for printing, collects the findings that block it, and compares two versions
 * of an address. lines() builds on name(), and both use joinedNonEmpty so that a missing part
 * leaves no stray separator. patch() and operator== compare the same nine fields in NFC, so the
 * patch is empty exactly when the two addresses are equal. A new field therefore has to go into
 * both.
 */
#include "model/AddressFields.h"

#include "model/Text.h"

namespace {

// The non-empty texts joined by the separator.
QString joinedNonEmpty(std::initializer_list<QString> parts, QStringView separator) {
    QString result;
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        // The separator is added only once something precedes it: an empty postcode with "Berlin"
        // gives "Berlin" without a leading blank.
        if (!result.isEmpty()) result += separator;
        result += part;
    }
    return result;
}

} // namespace

QString AddressFields::name() const {
    return joinedNonEmpty({firstName, lastName}, u" ");
}

QStringList AddressFields::lines() const {
    QStringList result;
    for (const QString& line :
         {company, name(), nameAddition, joinedNonEmpty({street, houseNumber}, u" "), line2,
          joinedNonEmpty({zip, city}, u" ")})
        if (!line.isEmpty()) result.append(line);
    return result;
}

QStringList AddressFields::issues(const QString& country) const {
    QStringList result;
    // A company alone is enough as addressee, and so is either half of the name.
    if (name().isEmpty() && company.isEmpty()) result.append(QStringLiteral("Name fehlt"));
    if (street.isEmpty()) {
        result.append(QStringLiteral("Straße fehlt"));
    } else if (houseNumber.isEmpty() && !Text::containsNumericCharacter(street + line2)) {
        // A digit in the street or second line counts as the number, so "Hauptstr. 5" typed into
        // the street passes with an empty houseNumber.
        result.append(QStringLiteral("Hausnummer fehlt"));
    }
    if (zip.isEmpty()) {
        result.append(QStringLiteral("PLZ fehlt"));
    } else {
        // Reached only with a filled postcode, so a missing one is not also reported as too short.
        // "8033" fails for DE but passes for AT and CH.
        const auto hasDigits = [this](qsizetype count) {
            return Text::isAllNumeric(zip) && Text::characterCount(zip) == count;
        };
        if (country == u"DE" && !hasDigits(5))
            result.append(QStringLiteral("PLZ muss 5 Ziffern haben"));
        else if ((country == u"AT" || country == u"CH") && !hasDigits(4))
            result.append(QStringLiteral("PLZ muss 4 Ziffern haben"));
    }
    if (city.isEmpty()) result.append(QStringLiteral("Ort fehlt"));
    if (country.isEmpty()) result.append(QStringLiteral("Land fehlt"));
    // Lower-casing finds any spelling such as "PACKSTATION 12", and the blank keeps the end of one
    // field from forming a word with the start of the next.
    const QString where = QStringList{company, nameAddition, street, line2}.join(u' ').toLower();
    if (where.contains(u"packstation") || where.contains(u"postfiliale"))
        result.append(
            QStringLiteral("Packstation/Postfiliale – Briefe werden dort nicht zugestellt"));
    return result;
}

QMap<QString, QString> AddressFields::patch(const AddressFields& from) const {
    QMap<QString, QString> result;
    const auto put = [&result](const char* key, const QString& edited, const QString& before) {
        // A cleared field differs as well and enters the patch as an empty text.
        if (!Text::equalInNfc(edited, before)) result.insert(QLatin1StringView(key), edited);
    };
    put("Company", company, from.company);
    put("FirstName", firstName, from.firstName);
    put("LastName", lastName, from.lastName);
    put("Name2", nameAddition, from.nameAddition);
    put("Street", street, from.street);
    put("Housenumber", houseNumber, from.houseNumber);
    put("AddressAddition", line2, from.line2);
    put("Zip", zip, from.zip);
    put("City", city, from.city);
    return result;
}

bool operator==(const AddressFields& a, const AddressFields& b) {
    return Text::equalInNfc(a.company, b.company) && Text::equalInNfc(a.firstName, b.firstName) &&
           Text::equalInNfc(a.lastName, b.lastName) &&
           Text::equalInNfc(a.nameAddition, b.nameAddition) &&
           Text::equalInNfc(a.street, b.street) && Text::equalInNfc(a.houseNumber, b.houseNumber) &&
           Text::equalInNfc(a.line2, b.line2) && Text::equalInNfc(a.zip, b.zip) &&
           Text::equalInNfc(a.city, b.city);
}
