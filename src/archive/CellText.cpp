/*
 * Prepares texts for spreadsheet cells: cleanCellText copies UTF-16 units one by one, keeping
 * whole surrogate pairs, turning stray halves and noncharacters into U+FFFD and dropping other
 * control characters; guardFormula separately prefixes an apostrophe to texts a spreadsheet would
 * compute.
 */
#include "archive/CellText.h"

namespace skeram {

namespace {

bool isDroppedControl(char16_t c)
{
    if (c == u'\t' || c == u'\n' || c == u'\r')
        return false;
    // C0 controls, DEL and the C1 range 0x80–0x9F all go.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString cleanCellText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        // A high surrogate counts only when a low one follows; the index then skips that low half,
        // so it is not met again as a stray surrogate.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            out += text.at(++i);
        } else if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (!isDroppedControl(c)) {
            out += text.at(i);
        }
    }
    return out;
}

QString guardFormula(const QString &text)
{
    if (text.isEmpty())
        return text;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return u'\'' + text;
    default:
        return text;
    }
}

} // namespace skeram
