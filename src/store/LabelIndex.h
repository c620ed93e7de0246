#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// The names of the "labels" folder, with the greatest "<id>-…" name of each order id. Labels
// are never removed, so a seller with 300 parcels a day has 100,000 names within a year, and
// every load asks for each open order: a look-up must not read them all.
class LabelIndex {
public:
    LabelIndex() = default;
    explicit LabelIndex(const QSet<QString>& names);

    // A label written to the folder.
    void insert(const QString& name);

    bool contains(const QString& name) const { return names_.contains(name); }
    const QSet<QString>& names() const { return names_; }
    // The greatest "<orderId>-…" name (the latest shipping id or time), in code points.
    std::optional<QString> greatestOf(qint64 orderId) const;

    // The order id a name "<id>-…" was written for: the id written as the number writes it,
    // so "0123-…", "+123-…" or "123x-…" belong to no order.
    static std::optional<qint64> orderOf(const QString& name);

private:
    void index(const QString& name);

    QSet<QString> names_;
    QHash<qint64, QString> greatest_;
};
