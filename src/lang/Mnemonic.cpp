/*
 * Finds, strips and assigns the '&' markers of menu texts; complete uses of to learn which letters
 * are taken before it marks the unmarked texts.
 */
#include "lang/Mnemonic.h"

#include <QSet>

namespace skeram::mnemonic {

QChar of(const QString &text)
{
    // A lone '&' at the very end is never examined, so it marks nothing.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i; // an ampersand, not a marker
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

QString plain(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            out += text[i]; // "&&" gives one '&', "&x" gives 'x'
            continue;
        }
        out += text[i];
    }
    return out;
}

QStringList complete(const QStringList &texts)
{
    // All marked letters are gathered first, so an unmarked entry never takes a letter that a
    // later entry marks: with "&Open" and "Options", the second becomes "O&ptions".
    QSet<QChar> used;
    for (const QString &t : texts)
        if (const QChar c = of(t); !c.isNull())
            used.insert(c);
    QStringList out = texts;
    for (QString &t : out) {
        if (!of(t).isNull())
            continue;
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == u'&') {
                ++i; // the second half of "&&"
                continue;
            }
            const QChar c = t[i].toLower();
            // Letters compare in lower case; a text with no free letter or digit stays unmarked.
            if (!t[i].isLetterOrNumber() || used.contains(c))
                continue;
            used.insert(c);
            t.insert(i, u'&');
            break;
        }
    }
    return out;
}

} // namespace skeram::mnemonic
