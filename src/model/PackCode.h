#pragma once

#include <QString>
#include <optional>

// What a pack code may hold: the seller matches the code on the label with the one on the pack
// list by eye, so every character of it must print as itself, visibly, and the whole must fit
// the label's corner. The stamp of the command line and the stamp of the day's labels ask the
// same.
namespace PackCode {

// Longer codes would run off the label's corner; real pack codes are a handful of characters.
constexpr qsizetype longest = 40;

// Why the code cannot be stamped as given, in German to follow "Der Packcode lässt sich nicht
// stempeln: " (a character that prints as nothing, joins or changes its neighbours or moves
// the text, no visible character at all, more than one emoji, or a code that would be cut);
// nothing when it can. An empty code stamps nothing and is fine.
std::optional<QString> fault(const QString& code);

} // namespace PackCode
