/*
 * Picks the sentence that tells why a weight was refused; an entry that can be read two ways is
 * answered before the range is named.
 */
#include "ui/common/WeightHint.h"

#include "model/GermanGrams.h"

namespace WeightHint {

QString refusal(const QString& text, bool zeroAllowed) {
    if (GermanGrams::read(text).ambiguous)
        return QStringLiteral("Tausender mit Punkt, Nachkommastellen mit Komma: 1.500 oder 12,5.");
    return zeroAllowed ? QStringLiteral("Nur Gewichte von 0 bis 100 kg.")
                       : QStringLiteral("Nur Gewichte über 0 bis 100 kg.");
}

} // namespace WeightHint
