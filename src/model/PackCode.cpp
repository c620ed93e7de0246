#include "model/PackCode.h"

#include <QList>

namespace PackCode {

namespace {

QString codePoint(char32_t c) {
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

// Characters that print as nothing although they are no space: the default-ignorable ones of
// Unicode (joiners, variation selectors, the grapheme joiner, fillers, tags) and the blank
// braille pattern, which fonts draw empty.
bool printsAsNothing(char32_t c) {
    const struct {
        char32_t first, last;
    } ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160},
        {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F}, {0x202A, 0x202E},
        {0x2060, 0x206F},   {0x2800, 0x2800},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},
        {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const auto& range : ranges)
        if (c >= range.first && c <= range.last) return true;
    return false;
}

// A character that fonts draw as a picture, about twice as wide as a letter (or not at all
// in the label's font).
bool isEmoji(char32_t c) {
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
           (c >= 0x2B00 && c <= 0x2BFF);
}

} // namespace

std::optional<QString> fault(const QString& code) {
    if (code.size() > longest)
        return QStringLiteral("er ist %1 Zeichen lang, höchstens %2 passen aufs Label")
            .arg(code.size())
            .arg(longest);
    bool visible = false;
    int emoji = 0;
    for (const char32_t c : code.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return QStringLiteral("er enthält ein unsichtbares Zeichen oder Steuerzeichen (%1)")
                .arg(codePoint(c));
        case QChar::Separator_Space:
            break;
        default:
            visible = true;
            break;
        }
        if (printsAsNothing(c))
            return QStringLiteral("er enthält ein Zeichen, das nichts oder nicht sich selbst "
                                  "druckt (%1)")
                .arg(codePoint(c));
        if (isEmoji(c) && ++emoji > 1)
            return QStringLiteral(
                "er enthält mehr als ein Emoji; mehr als eines passt nicht aufs Label");
    }
    if (!code.isEmpty() && !visible) return QStringLiteral("er besteht nur aus Leerzeichen");
    return std::nullopt;
}

} // namespace PackCode
