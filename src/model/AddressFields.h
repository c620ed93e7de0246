#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The delivery address as the seller sees and edits it: nine plain texts, a missing value
// being the empty text. Nothing is trimmed: a field of blanks counts as filled. The country
// belongs to the Order and is passed to the check.
struct AddressFields {
    QString company;
    QString firstName;
    QString lastName;
    QString nameAddition;
    QString street;
    QString houseNumber;
    QString line2;
    QString zip;
    QString city;

    // First and last name, the empty ones left out, joined by one blank.
    QString name() const;

    // The printable lines: company, name, name addition, street with house number, second
    // line, postcode with city; empty lines dropped. The country is no line.
    QStringList lines() const;

    // The German problem texts that block printing, in a fixed order; empty when fine.
    QStringList issues(const QString& country) const;

    // The fields that differ from the earlier record, under the field names of the
    // service's address update ("Name2", "Housenumber", "AddressAddition", ...). Empty when
    // nothing changed; the country is never part of it.
    QMap<QString, QString> patch(const AddressFields& from) const;

    // All nine fields equal after canonical composition.
    friend bool operator==(const AddressFields& a, const AddressFields& b);
};
