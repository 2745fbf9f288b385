#pragma once
// Cutting a text to a number of UTF-16 units without leaving half of a character behind: a cut
// that would end on the first half of a surrogate pair keeps one unit fewer. Half a pair shows as
// U+FFFD and is written to a file as "?", so the name would change on its way through.

#include <QString>

namespace skeram {

inline QString leftWhole(const QString &text, qsizetype n)
{
    if (n <= 0)
        return {};
    if (text.size() <= n)
        return text;
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace skeram
