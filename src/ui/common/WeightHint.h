#pragma once

#include <QString>

// Why a typed weight was refused, in the same few words wherever the seller types one: the
// settings' weights and the packing table's missing weight.
namespace WeightHint {

// `text` is the refused entry; `zeroAllowed` says whether 0 g is a weight here (a packaging's
// own weight) or the weight must be above 0 (an article's).
QString refusal(const QString& text, bool zeroAllowed);

} // namespace WeightHint
