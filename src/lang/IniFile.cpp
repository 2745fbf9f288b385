/*
 * Holds an INI file as its list of lines, read once in the constructor, so comments, blank lines
 * and the order of keys survive a write. Lookups scan the lines each time: findSection gives the
 * header's index, and findKey searches from there to the next header, where the first match wins
 * if a key repeats. Every write edits the lines, then flush rewrites the whole file through
 * writeFile; if that fails, the lines go back to what they were, so memory and disk agree.
 */
#include "lang/IniFile.h"

#include "lang/CheckedFile.h"
#include "lang/TextCut.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace skeram {

namespace {

// A line that begins with '[' and has ']' anywhere counts as a header; sectionName takes the text
// up to the first ']', so "[ Main ] ; note" names Main.
bool isSectionHeader(const QString &trimmed) { return trimmed.startsWith(u'[') && trimmed.contains(u']'); }

QString sectionName(const QString &trimmed)
{
    const int close = trimmed.indexOf(u']');
    return trimmed.mid(1, close - 1).trimmed();
}

bool isComment(const QString &trimmed) { return trimmed.startsWith(u';'); }

// Splits "key = value" into its trimmed parts; false for a line without '='.
bool splitKeyValue(const QString &line, QString &key, QString &value)
{
    const int eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}

// Only a matching pair is removed: "\"a\"" gives a, while "\"a'" and a lone quote stay as they
// are.
QString unquote(QString value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

// Only the digits themselves: toUInt would also let a sign or blanks through ("$ 1F", "0x+1").
bool isHexDigits(const QString &digits)
{
    for (const QChar c : digits) {
        const char16_t d = c.unicode();
        if (!((d >= u'0' && d <= u'9') || (d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F')))
            return false;
    }
    return true;
}

// A missing file is not read-only, so the first write may create it.
bool isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // Only the mode bits: WriteUser comes from access(), which a privileged user always passes.
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return (info.permissions() & writeBits) == 0;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path))
{
    QFile file(path_);
    // A missing or unreadable file leaves no lines and exists() false, so every read gives its
    // default.
    if (!file.open(QIODevice::ReadOnly))
        return;
    exists_ = true;
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    lines_ = text.split(u'\n');
    // A final newline leaves an empty last piece: "a\nb\n" splits into a, b and an empty string.
    // That piece is dropped so that flush, which ends every line with '\n', writes the same bytes
    // back.
    if (!lines_.isEmpty() && lines_.back().isEmpty())
        lines_.removeLast();
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        if (isSectionHeader(t) && sectionName(t).compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    // Blank and comment lines are skipped, and the search ends at the next header, so a key of a
    // later section never matches.
    for (int i = sectionLine + 1; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        if (isSectionHeader(t))
            break;
        if (t.isEmpty() || isComment(t))
            continue;
        QString k, v;
        if (splitKeyValue(t, k, v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int s = findSection(section);
    const int k = s < 0 ? -1 : findKey(s, key);
    if (k < 0)
        return leftWhole(def, kMaxValueLength);
    QString name, value;
    splitKeyValue(lines_[k], name, value);
    return leftWhole(unquote(value), kMaxValueLength);
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    for (int i = s + 1; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        if (isSectionHeader(t))
            break;
        QString k, v;
        if (!t.isEmpty() && !isComment(t) && splitKeyValue(t, k, v))
            out << k;
    }
    return out;
}

bool IniFile::parseInteger(const QString &text, int &out)
{
    bool ok = false;
    qlonglong v = 0;
    if (text.startsWith(u'$')) {
        const QString digits = text.mid(1);
        if (digits.isEmpty() || digits.size() > 8 || !isHexDigits(digits))
            return false;
        // The digits are read unsigned and taken as 32 bits, so "$FFFFFFFF" gives -1 and
        // "$7FFFFFFF" gives 2147483647.
        v = static_cast<qint32>(digits.toUInt(&ok, 16));
    } else if (text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X")))) {
        const QString digits = text.mid(2);
        if (digits.size() > 8 || !isHexDigits(digits))
            return false;
        v = static_cast<qint32>(digits.toUInt(&ok, 16));
    } else {
        // Only ASCII digits and one leading minus pass. A bare "-", "+5" and " 5" all fail, and an
        // empty text fails in toLongLong.
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && c == u'-' && text.size() > 1))
                return false;
        }
        v = text.toLongLong(&ok, 10);
        // The value is read as 64 bits first, so one beyond int, such as 3000000000, is refused
        // rather than wrapped.
        if (ok && (v < INT32_MIN || v > INT32_MAX))
            ok = false;
    }
    if (!ok)
        return false;
    out = static_cast<int>(v);
    return true;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    int v = def;
    if (!hasKey(section, key) || !parseInteger(readString(section, key, QString()), v))
        return def;
    return v;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Kept to restore the lines when flush fails, so a failed write leaves no trace in memory
    // either.
    QStringList before = lines_;
    int s = findSection(section);
    if (s < 0) {
        // A new section goes at the end, after one blank line unless the file already ends with
        // one.
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty())
            lines_ << QString();
        lines_ << QStringLiteral("[%1]").arg(section);
        s = lines_.size() - 1;
    }
    const QString line = key + u'=' + value;
    const int k = findKey(s, key);
    if (k >= 0) {
        lines_[k] = line;
    } else {
        // After the last non-blank line of the section.
        int insertAt = s + 1;
        // With [A], x=1, a blank line and [B], the loop gives insertAt 2, so y=1 lands after x=1
        // and the blank line still separates the sections.
        for (int i = s + 1; i < lines_.size(); ++i) {
            const QString t = lines_[i].trimmed();
            if (isSectionHeader(t))
                break;
            if (!t.isEmpty())
                insertAt = i + 1;
        }
        lines_.insert(insertAt, line);
    }
    if (!flush()) {
        lines_ = before;
        return false;
    }
    return true;
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::flush()
{
    // The write ends in a rename, which on POSIX systems the target's own mode bits do not
    // prevent, so a read-only file is refused here first.
    if (isReadOnlyFile(path_)) {
        error_ = files::FileError{path_, files::Step::Open, EACCES, QStringLiteral("the file is read-only")}.text();
        return false;
    }
    // Written beside and renamed over, so a failure never leaves half a file.
    QByteArray data;
    for (const QString &l : std::as_const(lines_)) {
        data += l.toUtf8();
        data += '\n';
    }
    files::FileError failure;
    if (!files::writeFile(path_, data, &failure)) {
        error_ = failure.text();
        return false;
    }
    error_.clear();
    exists_ = true;
    return true;
}

} // namespace skeram
