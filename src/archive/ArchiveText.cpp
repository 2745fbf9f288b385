// The text form of an archive file: UTF-8, one line per item, values separated by tabs.
//
//   SKERAM-ARCHIVE-TEXT 1
//   FIELD <tab> name <tab> type <tab> size        ten lines, in the table's field order
//   ROWS <tab> count
//   one line per row: the ten values in field order
//   END
//
// Numbers use "." whatever the locale; floats are the shortest text that reads back to the same
// double; dates are ISO 8601 without a zone; Impacts is hex; texts escape \ tab CR LF and
// other control characters.

#include "archive/ArchiveCodec.h"

#include <charconv>
#include <cstring>

namespace skeram::archivecodec {

namespace {

constexpr char kFieldWord[] = "FIELD";
constexpr char kRowsWord[] = "ROWS";
constexpr char kEndWord[] = "END";
constexpr char kHex[] = "0123456789abcdef";

// No line this program writes comes near this: a row with the largest impact list is about
// 132 kB. A longer one is refused before it is all in memory.
constexpr qsizetype kMaxLineLength = 1 << 20;
// The shortest row line: five one-digit numbers, nine tabs and the line end.
constexpr qint64 kMinRowLineSize = 15;

// ---- writing -------------------------------------------------------------------------------

void putInt(QByteArray &out, qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

void putDouble(QByteArray &out, double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

void put2(QByteArray &out, int v)
{
    out.append(char('0' + v / 10));
    out.append(char('0' + v % 10));
}

void putDateTime(QByteArray &out, const QDateTime &dt)
{
    if (!dt.isValid())
        return; // a row without a date: the value stays empty
    const QDate d = dt.date();
    const QTime t = dt.time();
    const int y = d.year();
    out.append(char('0' + y / 1000 % 10));
    out.append(char('0' + y / 100 % 10));
    put2(out, y % 100);
    out.append('-');
    put2(out, d.month());
    out.append('-');
    put2(out, d.day());
    out.append('T');
    put2(out, t.hour());
    out.append(':');
    put2(out, t.minute());
    out.append(':');
    put2(out, t.second());
    if (t.msec() != 0) {
        out.append('.');
        out.append(char('0' + t.msec() / 100));
        put2(out, t.msec() % 100);
    }
}

void putText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = ArchiveTable::fitText(text).toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out.append("\\\\", 2); break;
        case '\t': out.append("\\t", 2); break;
        case '\n': out.append("\\n", 2); break;
        case '\r': out.append("\\r", 2); break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out.append("\\x", 2);
                out.append(kHex[c >> 4]);
                out.append(kHex[c & 0x0F]);
            } else {
                out.append(ch);
            }
        }
    }
}

void putHex(QByteArray &out, const QByteArray &bytes)
{
    const qsizetype at = out.size();
    out.resize(at + bytes.size() * 2);
    char *p = out.data() + at;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        *p++ = kHex[c >> 4];
        *p++ = kHex[c & 0x0F];
    }
}

// One value of a row, by the field's type.
void putValue(QByteArray &out, qint32 v) { putInt(out, v); }
void putValue(QByteArray &out, double v) { putDouble(out, v); }
void putValue(QByteArray &out, const QDateTime &v) { putDateTime(out, v); }
void putValue(QByteArray &out, const QString &v) { putText(out, v); }
void putValue(QByteArray &out, const QByteArray &v) { putHex(out, v.left(kMaxBlobSize)); }

// ---- reading -------------------------------------------------------------------------------

// The lines of the text form, one at a time from the window; a line is a view that stays valid
// until the next one is asked for.
struct Reader {
    ByteWindow &window;
    int lineNo = 0;
    bool tooLong = false;

    // The next line without its line end; false at the end of the data (or a line too long, or
    // a read error: see tooLong and the window).
    bool next(QByteArrayView &line)
    {
        if (!window.nextLine(line, kMaxLineLength, tooLong)) {
            if (tooLong)
                ++lineNo; // the message names the line that is too long
            return false;
        }
        ++lineNo;
        return true;
    }
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool readInt32(QByteArrayView s, qint32 &v)
{
    const char *end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    return !s.isEmpty() && r.ec == std::errc() && r.ptr == end;
}

bool readUInt64(QByteArrayView s, quint64 &v)
{
    const char *end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    return !s.isEmpty() && r.ec == std::errc() && r.ptr == end;
}

bool readDouble(QByteArrayView s, double &v)
{
    const char *end = s.data() + s.size();
    const auto r = std::from_chars(s.data(), end, v);
    return !s.isEmpty() && r.ec == std::errc() && r.ptr == end;
}

bool digits(QByteArrayView s, qsizetype at, int count, int &v)
{
    v = 0;
    for (int i = 0; i < count; ++i) {
        const char c = s[at + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

// "YYYY-MM-DDTHH:MM:SS" with an optional ".mmm"; empty means no date.
bool readDateTime(QByteArrayView s, QDateTime &v)
{
    if (s.isEmpty()) {
        v = QDateTime();
        return true;
    }
    if (s.size() != 19 && s.size() != 23)
        return false;
    if (s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return false;
    int y, mo, d, h, mi, sec, ms = 0;
    if (!digits(s, 0, 4, y) || !digits(s, 5, 2, mo) || !digits(s, 8, 2, d) || !digits(s, 11, 2, h) ||
        !digits(s, 14, 2, mi) || !digits(s, 17, 2, sec))
        return false;
    if (s.size() == 23 && (s[19] != '.' || !digits(s, 20, 3, ms)))
        return false;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (y < 1 || !date.isValid() || !time.isValid())
        return false;
    v = QDateTime(date, time, Qt::UTC);
    return true;
}

// Undoes the escapes of putText; the error names what is wrong.
bool readText(QByteArrayView s, QString &v, QString &error, TextCache &cache)
{
    QByteArray bytes;
    if (s.indexOf('\\') < 0) {
        if (cache.decode(s, v))
            return true;
        error = QStringLiteral("a text that is not valid UTF-8");
        return false;
    } else {
        bytes.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (c != '\\') {
                bytes.append(c);
                continue;
            }
            if (i + 1 >= s.size()) {
                error = QStringLiteral("a lone \\ at the end of a text");
                return false;
            }
            const char e = s[++i];
            switch (e) {
            case '\\': bytes.append('\\'); break;
            case 't': bytes.append('\t'); break;
            case 'n': bytes.append('\n'); break;
            case 'r': bytes.append('\r'); break;
            case 'x': {
                const int hi = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
                const int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    error = QStringLiteral("\\x must be followed by two hex digits");
                    return false;
                }
                bytes.append(char(hi * 16 + lo));
                i += 2;
                break;
            }
            default:
                error = QStringLiteral("unknown escape \\%1").arg(QLatin1Char(e));
                return false;
            }
        }
    }
    if (!cache.decode(bytes, v)) {
        error = QStringLiteral("a text that is not valid UTF-8");
        return false;
    }
    return true;
}

bool readHex(QByteArrayView s, QByteArray &v, QString &error)
{
    if (s.size() % 2 != 0) {
        error = QStringLiteral("Impacts has an odd number of hex digits");
        return false;
    }
    if (s.size() / 2 > kMaxBlobSize) {
        error = QStringLiteral("Impacts holds %1 bytes, more than %2").arg(s.size() / 2).arg(kMaxBlobSize);
        return false;
    }
    v.resize(s.size() / 2);
    char *p = v.data();
    for (qsizetype i = 0; i < s.size(); i += 2) {
        const int hi = hexValue(s[i]), lo = hexValue(s[i + 1]);
        if (hi < 0 || lo < 0) {
            error = QStringLiteral("Impacts holds a character that is not a hex digit");
            return false;
        }
        *p++ = char(hi * 16 + lo);
    }
    return true;
}

// Splits a line at its tabs into exactly n parts.
bool splitTabs(QByteArrayView line, QByteArrayView *parts, int n, int &found)
{
    found = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype tab = line.indexOf('\t', start);
        const qsizetype end = tab < 0 ? line.size() : tab;
        if (found < n)
            parts[found] = line.sliced(start, end - start);
        ++found;
        if (tab < 0)
            break;
        start = tab + 1;
    }
    return found == n;
}

// One value of a row, by the field's type; why says what is wrong with it.
bool readValue(QByteArrayView s, qint32 &v, QString &why, TextCache &)
{
    if (readInt32(s, v))
        return true;
    why = QStringLiteral("not a 32-bit integer");
    return false;
}
bool readValue(QByteArrayView s, double &v, QString &why, TextCache &)
{
    if (readDouble(s, v))
        return true;
    why = QStringLiteral("not a number");
    return false;
}
bool readValue(QByteArrayView s, QDateTime &v, QString &why, TextCache &)
{
    if (readDateTime(s, v))
        return true;
    why = QStringLiteral("not a valid date and time (YYYY-MM-DDTHH:MM:SS)");
    return false;
}
bool readValue(QByteArrayView s, QString &v, QString &why, TextCache &texts) { return readText(s, v, why, texts); }
bool readValue(QByteArrayView s, QByteArray &v, QString &why, TextCache &) { return readHex(s, v, why); }

QString quoted(QByteArrayView s)
{
    constexpr qsizetype kShown = 40;
    QString t = QString::fromUtf8(s.first(std::min(s.size(), kShown * 4)));
    t.replace(u'\t', u' ');
    if (t.size() > kShown || s.size() > kShown * 4)
        t = leftWhole(t, kShown) + QStringLiteral("…");
    return u'"' + t + u'"';
}

} // namespace

QByteArray encodeText(const ArchiveTable &table, const std::vector<int> &order)
{
    QByteArray out;
    // Reserved once: a row with its 300-byte impact list takes about 700 bytes.
    out.reserve(static_cast<qsizetype>(order.size()) * 720 + 512);
    out.append(kTextMagic);
    out.append(' ');
    putInt(out, kTextVersion);
    out.append('\n');
    for (const FieldDef &f : archiveFields()) {
        out.append(kFieldWord);
        out.append('\t');
        out.append(f.name);
        out.append('\t');
        out.append(typeName(f.type));
        out.append('\t');
        putInt(out, f.size);
        out.append('\n');
    }
    out.append(kRowsWord);
    out.append('\t');
    putInt(out, static_cast<qint64>(order.size()));
    out.append('\n');
    for (const int index : order) {
        const ArchiveRow &r = table.row(index);
        forEachArchiveField([&](int field, auto member) {
            if (field > 0)
                out.append('\t');
            putValue(out, r.*member);
        });
        out.append('\n');
    }
    out.append(kEndWord);
    out.append('\n');
    return out;
}

ArchiveLoadResult decodeText(ByteWindow &window)
{
    ArchiveLoadResult result;
    result.form = ArchiveForm::Text;
    const qint64 size = window.offset() + window.left();
    Reader in{window};
    QByteArrayView line;
    auto fail = [&](const QString &why) {
        result.ok = false;
        result.error = QStringLiteral("line %1: %2").arg(in.lineNo).arg(why);
        result.rows.clear();
        result.rows.shrink_to_fit();
        return result;
    };
    // A line that did not come: too long, a read error, or the end of the data.
    auto missing = [&](const QString &atEnd) {
        if (in.tooLong)
            return fail(QStringLiteral("the line is longer than %1 bytes; no archive has such lines").arg(kMaxLineLength));
        if (window.readFailed())
            return fail(window.readError());
        return fail(atEnd);
    };

    // Magic and version.
    if (!in.next(line))
        return missing(QStringLiteral("the file is empty"));
    const QByteArrayView magic(kTextMagic);
    const QByteArrayView rest = line.sliced(magic.size());
    quint64 version = 0;
    if (!rest.startsWith(' ') || !readUInt64(rest.sliced(1), version))
        return fail(QStringLiteral("the first line must be \"%1 %2\"").arg(QLatin1String(kTextMagic)).arg(kTextVersion));
    if (version != kTextVersion)
        return fail(QStringLiteral("text archive version %1 is not supported (this program reads version %2)")
                        .arg(version)
                        .arg(kTextVersion));

    // Field definitions: exactly the table's ten, in order.
    const auto &defs = archiveFields();
    for (const FieldDef &f : defs) {
        if (!in.next(line))
            return missing(QStringLiteral("the file ends inside the field definitions"));
        QByteArrayView parts[4];
        int found = 0;
        const QString expected = QStringLiteral("FIELD %1 %2 %3").arg(QLatin1String(f.name), QLatin1String(typeName(f.type))).arg(f.size);
        if (!splitTabs(line, parts, 4, found) || parts[0] != QByteArrayView(kFieldWord))
            return fail(QStringLiteral("expected the field definition \"%1\", found %2").arg(expected, quoted(line)));
        quint64 size = 0;
        if (parts[1] != QByteArrayView(f.name) || parts[2] != QByteArrayView(typeName(f.type)) ||
            !readUInt64(parts[3], size) || size != static_cast<quint64>(f.size))
            return fail(QStringLiteral("the archive's fields differ: expected \"%1\", found %2").arg(expected, quoted(line)));
    }

    // Row count.
    if (!in.next(line))
        return missing(QStringLiteral("the file ends before the row count"));
    QByteArrayView parts[ArchiveFieldCount];
    int found = 0;
    quint64 count = 0;
    if (!splitTabs(line, parts, 2, found) || parts[0] != QByteArrayView(kRowsWord) || !readUInt64(parts[1], count)) {
        if (line.startsWith(kFieldWord))
            return fail(QStringLiteral("the archive has more than %1 fields").arg(ArchiveFieldCount));
        return fail(QStringLiteral("expected \"ROWS\" and the row count, found %1").arg(quoted(line)));
    }
    // Every row takes a line of its own, so a count beyond the bytes left is a damaged file; and
    // the rows must fit the memory allowed before the list of them is taken.
    if (count > static_cast<quint64>(window.left() / kMinRowLineSize))
        return fail(QStringLiteral("the row count %1 is more than the file can hold").arg(count));
    MemoryBudget budget{archiveMemoryAllowance(ArchiveForm::Text, size)};
    if (!budget.take(static_cast<qint64>(count) * qint64(sizeof(ArchiveRow))))
        return fail(budget.refusal());
    result.rows.reserve(static_cast<size_t>(count));

    TextCache texts;
    QString problem;
    int failedField = -1;
    for (quint64 i = 0; i < count; ++i) {
        if (!in.next(line))
            return missing(QStringLiteral("the file ends after %1 of %2 rows").arg(i).arg(count));
        if (line == QByteArrayView(kEndWord))
            return fail(QStringLiteral("END after %1 of %2 rows").arg(i).arg(count));
        if (!splitTabs(line, parts, ArchiveFieldCount, found))
            return fail(QStringLiteral("a row must hold %1 values separated by tabs, this one holds %2")
                            .arg(ArchiveFieldCount)
                            .arg(found));
        ArchiveRow row;
        const bool read = forEachArchiveField([&](int field, auto member) {
            if (readValue(parts[field], row.*member, problem, texts))
                return true;
            failedField = field;
            return false;
        });
        if (!read) {
            // The impact list's messages name it themselves.
            if (failedField == F_Impacts)
                return fail(problem);
            return fail(QStringLiteral("%1 %2: %3")
                            .arg(QLatin1String(defs[static_cast<size_t>(failedField)].name), quoted(parts[failedField]), problem));
        }
        if ((!row.impacts.isEmpty() && !budget.take(row.impacts.size() + kAllocationOverhead)) ||
            budget.used + texts.bytesTaken() > budget.allowance)
            return fail(budget.refusal());
        result.rows.push_back(std::move(row));
    }

    if (!in.next(line))
        return missing(QStringLiteral("the file ends without its END line (it may be cut short)"));
    if (line != QByteArrayView(kEndWord))
        return fail(QStringLiteral("expected END after %1 rows, found %2").arg(count).arg(quoted(line)));
    while (in.next(line))
        if (!line.isEmpty())
            return fail(QStringLiteral("text after the END line"));
    if (in.tooLong || window.readFailed())
        return missing(QString());
    result.ok = true;
    return result;
}

} // namespace skeram::archivecodec
