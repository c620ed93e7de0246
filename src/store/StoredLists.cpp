/*
 * Compares and fingerprints the records of the history and journal lists, so that the text written
 * for a record is reused only while the record is unchanged. The history keeps a pair of hashes
 * per written entry in place of the entry, the journal keeps the entry itself. Both forms log a
 * record that is left out.
 */
#include "store/StoredLists.h"

#include "store/Log.h"

#include <cstring>

namespace {

// 0 and -0 compare equal but are written differently.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) {
    // Two absent values are equal, and an absent one differs from any present one, 0 included.
    if (!a || !b) return !a && !b;
    return std::memcmp(&*a, &*b, sizeof(double)) == 0;
}

} // namespace

// Every field, so that a reused text is always the text of an equal record.
bool HistoryFileForm::same(const Shipment& a, const Shipment& b) {
    // A field missing here would let a changed shipment keep its old text, so a new field belongs
    // both here and in fingerprint().
    return a.orderId == b.orderId && a.boughtAt == b.boughtAt && a.labelFile == b.labelFile &&
           a.shippingId == b.shippingId && a.code == b.code && a.number == b.number &&
           a.recipient == b.recipient && a.carrier == b.carrier && a.productId == b.productId &&
           a.productName == b.productName && a.trackingUrl == b.trackingUrl &&
           sameNumber(a.weightGrams, b.weightGrams) && a.shop == b.shop && a.items == b.items;
}

namespace {

size_t fingerprint(const Shipment& s, size_t seed) {
    // The added 1 sets a present text whose hash is 0 apart from an absent one, which gives 0.
    const auto text = [](const std::optional<QString>& t) { return t ? qHash(*t) + 1 : 0; };
    const auto number = [](const std::optional<double>& d) {
        quint64 bits = 0;
        // Hashing the bits agrees with sameNumber(), so 0 and -0 differ here too. has_value()
        // separates an absent weight from 0.0, whose bits are all zero as well.
        if (d) std::memcpy(&bits, &*d, sizeof bits);
        return qHashMulti(0, d.has_value(), bits);
    };
    const size_t items = s.items ? qHash(*s.items) + 1 : 0;
    return qHashMulti(seed, s.orderId, s.boughtAt.isValid(),
                      s.boughtAt.isValid() ? s.boughtAt.toMSecsSinceEpoch() : 0, s.labelFile,
                      text(s.shippingId), s.code, s.number, s.recipient, text(s.carrier),
                      s.productId, s.productName, text(s.trackingUrl), number(s.weightGrams),
                      text(s.shop), items);
}

} // namespace

HistoryFileForm::Saved HistoryFileForm::saved(const Shipment& shipment) {
    // Two fixed seeds over the same fields give the two halves; they must stay constant, because a
    // later call has to produce the same pair for an equal shipment.
    return {fingerprint(shipment, 0x68697374), fingerprint(shipment, 0x6f727965)};
}

// Saved is a JournalEntry here, so this one comparison also serves for an entry against its
// written state.
bool JournalFileForm::same(const JournalEntry& a, const JournalEntry& b) {
    return a.id == b.id && a.code == b.code && a.day == b.day && a.seq == b.seq &&
           a.number == b.number && a.shop == b.shop && a.recipient == b.recipient &&
           a.place == b.place && a.product == b.product && a.items == b.items &&
           a.notes == b.notes && a.boughtAt == b.boughtAt && a.packedAt == b.packedAt &&
           a.mergedIds == b.mergedIds && a.envelope == b.envelope;
}

void HistoryFileForm::leftOut(const QString& why) {
    log(QStringLiteral("Versand-Historie: ein Eintrag ließe sich nicht zurücklesen und wird nicht "
                       "geschrieben: ") +
        why);
}

void JournalFileForm::leftOut(const QString& why) {
    log(QStringLiteral("Journal: ein Eintrag ließe sich nicht zurücklesen und wird nicht "
                       "geschrieben: ") +
        why);
}
