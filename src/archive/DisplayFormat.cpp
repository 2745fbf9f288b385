/*
 * Formats dates, times and numbers with a locale's symbols, doing most of the work without
 * QLocale. The constructor caches the decimal and minus symbols, the month and day names and the
 * AM/PM texts. It builds the pattern of short date plus long time without its zone and parses it
 * once into tokens. dateTime walks those tokens and falls back to QLocale only when parsing
 * failed. number writes whole tenths by hand, and fixed rounds through a decimal text before
 * swapping in the locale's symbols.
 */
#include "archive/DisplayFormat.h"

#include "lang/NumberSymbols.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace skeram {

namespace {

// Apostrophes toggle quoting and are kept; only an unquoted t is dropped, and trimming removes the
// space before it: "HH:mm:ss t" gives "HH:mm:ss".
QString withoutZone(QString timeFormat)
{
    // The long time format may carry the zone ("t"); measurements are wall-clock times.
    QString out;
    bool quoted = false;
    for (int i = 0; i < timeFormat.size(); ++i) {
        const QChar c = timeFormat[i];
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.trimmed();
}

// Pads with zeros up to width, and a longer number stays whole: year 987 at width 4 gives "0987",
// 2024 stays "2024".
void appendPadded(QString &out, int v, int width)
{
    const QString digits = QString::number(v);
    for (int i = static_cast<int>(digits.size()); i < width; ++i)
        out += u'0';
    out += digits;
}

} // namespace

const DisplayFormat &DisplayFormat::system()
{
    // Built on the first call, from the system locale as it is at that moment.
    static const DisplayFormat fmt(QLocale::system());
    return fmt;
}

DisplayFormat::DisplayFormat(const QLocale &locale) : locale_(locale)
{
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);
    const NumberSymbols symbols = NumberSymbols::of(locale_);
    decimal_ = symbols.decimal;
    minus_ = symbols.minus;
    pattern_ = locale_.dateFormat(QLocale::ShortFormat) + u' ' + withoutZone(locale_.timeFormat(QLocale::LongFormat));
    for (int m = 1; m <= 12; ++m) {
        // Inside a date the genitive forms are right ("7 марта"), as QLocale itself formats them.
        monthShort_[m - 1] = locale_.monthName(m, QLocale::ShortFormat);
        monthLong_[m - 1] = locale_.monthName(m, QLocale::LongFormat);
    }
    for (int d = 1; d <= 7; ++d) {
        dayShort_[d - 1] = locale_.dayName(d, QLocale::ShortFormat);
        dayLong_[d - 1] = locale_.dayName(d, QLocale::LongFormat);
    }
    am_ = locale_.amText();
    pm_ = locale_.pmText();
    // A pattern that parse cannot handle leaves fast_ false, and dateTime then hands the whole
    // pattern to QLocale.
    fast_ = parse(pattern_);
}

bool DisplayFormat::parse(const QString &p)
{
    // parse returns false on an unclosed quote, on a run length it does not know such as "yyy" or
    // "HHH", and on fractions of seconds, eras or a zone.
    tokens_.clear();
    int i = 0;
    const int n = static_cast<int>(p.size());
    auto run = [&](QChar c) {
        int j = i;
        while (j < n && p[j] == c)
            ++j;
        return j - i;
    };
    // Adjacent literals merge into one token, so a quoted text and the space before it are
    // appended as one.
    auto lit = [&](const QString &s) {
        if (!tokens_.empty() && tokens_.back().tok == Tok::Literal)
            tokens_.back().literal += s;
        else
            tokens_.push_back({Tok::Literal, s});
    };
    while (i < n) {
        const QChar c = p[i];
        if (c == u'\'') {
            const int close = static_cast<int>(p.indexOf(u'\'', i + 1));
            if (close < 0)
                return false;
            // Two apostrophes in a row stand for one literal apostrophe.
            lit(close == i + 1 ? QStringLiteral("'") : p.mid(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const int len = run(c);
        Tok t = Tok::Literal;
        switch (c.unicode()) {
        // Four or more d's or M's mean the long name.
        case 'd': t = len == 1 ? Tok::Day1 : len == 2 ? Tok::Day2 : len == 3 ? Tok::DayName3 : Tok::DayName4; break;
        case 'M': t = len == 1 ? Tok::Month1 : len == 2 ? Tok::Month2 : len == 3 ? Tok::MonthName3 : Tok::MonthName4; break;
        case 'y': if (len == 2) t = Tok::Year2; else if (len == 4) t = Tok::Year4; else return false; break;
        case 'H': if (len > 2) return false; t = len == 1 ? Tok::Hour1 : Tok::Hour2; break;
        case 'h': if (len > 2) return false; t = len == 1 ? Tok::Hour12_1 : Tok::Hour12_2; break;
        case 'm': if (len > 2) return false; t = len == 1 ? Tok::Min1 : Tok::Min2; break;
        case 's': if (len > 2) return false; t = len == 1 ? Tok::Sec1 : Tok::Sec2; break;
        case 'A': if (len != 1 && !(len == 2 && p.mid(i, 2) == QLatin1String("AP"))) return false; t = Tok::AmPmUpper; break;
        case 'a': t = Tok::AmPmLower; break;
        case 'z': case 'g': case 't': return false;
        // Any other character is copied as text together with its whole run.
        default:
            lit(p.mid(i, len));
            i += len;
            continue;
        }
        // "AP"/"ap" are one token of two letters.
        if ((c == u'A' || c == u'a') && i + 1 < n && (p[i + 1] == u'P' || p[i + 1] == u'p')) {
            tokens_.push_back({t, {}});
            i += 2;
            continue;
        }
        tokens_.push_back({t, {}});
        i += len;
    }
    // Only a pattern that shows AM/PM makes h count in twelve hours.
    ampm_ = std::any_of(tokens_.begin(), tokens_.end(), [](const Token &k) {
        return k.tok == Tok::AmPmUpper || k.tok == Tok::AmPmLower;
    });
    return true;
}

QString DisplayFormat::dateTime(const QDateTime &dt) const
{
    if (!dt.isValid())
        return {};
    if (!fast_)
        return locale_.toString(dt, pattern_);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    out.reserve(24);
    for (const Token &k : tokens_) {
        switch (k.tok) {
        case Tok::Literal: out += k.literal; break;
        case Tok::Day1: appendPadded(out, d.day(), 1); break;
        case Tok::Day2: appendPadded(out, d.day(), 2); break;
        case Tok::DayName3: out += dayShort_[d.dayOfWeek() - 1]; break;
        case Tok::DayName4: out += dayLong_[d.dayOfWeek() - 1]; break;
        case Tok::MonthName3: out += monthShort_[d.month() - 1]; break;
        case Tok::MonthName4: out += monthLong_[d.month() - 1]; break;
        case Tok::Month1: appendPadded(out, d.month(), 1); break;
        case Tok::Month2: appendPadded(out, d.month(), 2); break;
        // Only the last two digits are kept: 2005 gives "05".
        case Tok::Year2: appendPadded(out, d.year() % 100, 2); break;
        case Tok::Year4: appendPadded(out, d.year(), 4); break;
        case Tok::Hour1: appendPadded(out, t.hour(), 1); break;
        case Tok::Hour2: appendPadded(out, t.hour(), 2); break;
        case Tok::Hour12_1: case Tok::Hour12_2: {
            int h = t.hour();
            // With an AM/PM marker, hour 0 shows as 12 and hour 13 as 1; without one, h shows the
            // 24-hour value.
            if (ampm_) { h %= 12; if (h == 0) h = 12; }
            appendPadded(out, h, k.tok == Tok::Hour12_1 ? 1 : 2);
            break;
        }
        case Tok::Min1: appendPadded(out, t.minute(), 1); break;
        case Tok::Min2: appendPadded(out, t.minute(), 2); break;
        case Tok::Sec1: appendPadded(out, t.second(), 1); break;
        case Tok::Sec2: appendPadded(out, t.second(), 2); break;
        case Tok::AmPmUpper: out += (t.hour() < 12 ? am_ : pm_).toUpper(); break;
        case Tok::AmPmLower: out += (t.hour() < 12 ? am_ : pm_).toLower(); break;
        }
    }
    return out;
}

QString DisplayFormat::number(double v) const
{
    // Stored strengths carry one decimal; those are formatted by hand, anything else by the locale.
    const double tenths = v * 10.0;
    // The 1e15 bound keeps the cast to qint64 exact. For example, 35.0 has tenths 350 and gives
    // "35". -2.5 has tenths -25 and is written as the minus sign, "2", the decimal separator and
    // "5". 2.15 has tenths 21.5 and goes to QLocale with 15 significant digits.
    if (std::isfinite(v) && std::fabs(tenths) < 1e15 && std::nearbyint(tenths) == tenths) {
        const qint64 t = static_cast<qint64>(tenths);
        const qint64 a = t < 0 ? -t : t;
        QString out;
        if (t < 0)
            out += minus_;
        out += QString::number(a / 10);
        if (a % 10 != 0) {
            out += decimal_;
            out += QChar(u'0' + static_cast<char16_t>(a % 10));
        }
        return out;
    }
    return locale_.toString(v, 'g', 15);
}

} // namespace skeram

namespace skeram {

QString DisplayFormat::fixed(double v, int decimals) const
{
    if (!std::isfinite(v))
        return locale_.toString(v);
    // Rounded as the decimal text shows it (halves away from zero), whatever the locale.
    double rounded = QByteArray::number(v, 'f', decimals).toDouble();
    // -0.0 compares equal to zero, so -0.04 with one decimal, whose text is "-0.0", is written
    // "0.0".
    if (rounded == 0)
        rounded = 0.0; // no "-0.0"
    // QString::number always writes '.' and '-'; the lines below swap in the locale's symbols.
    QString text = QString::number(rounded, 'f', decimals);
    if (decimal_ != u'.')
        text.replace(u'.', decimal_);
    if (minus_ != u'-')
        text.replace(u'-', minus_);
    return text;
}

} // namespace skeram
