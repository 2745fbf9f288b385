#pragma once
// Texts of the archive's values in the system's formats: date and time as the short date
// followed by the long time (seconds shown, no zone), numbers in the general format (35.0 shows
// as 35) with the system's decimal separator and minus sign and no group separator (the rule of
// NumberSymbols, which the materials editor follows too). The common patterns are
// formatted by hand: the grid, the search panel, the export and the report format every cell.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <vector>

namespace skeram {

class DisplayFormat {
public:
    explicit DisplayFormat(const QLocale &locale);
    // The formats of the system locale, built once.
    static const DisplayFormat &system();

    QString dateTime(const QDateTime &dt) const;
    QString number(double v) const;
    // v rounded to decimals and written with them all (35.0, 2.15), with the decimal separator and
    // minus sign of number(): figures in a column line up. A value that rounds to zero has no sign.
    QString fixed(double v, int decimals) const;
    QString integer(qint64 v) const { return QString::number(v); }
    const QString &dateTimePattern() const { return pattern_; }
    QChar decimalPoint() const { return decimal_; }

private:
    enum class Tok : quint8 { Literal, Day1, Day2, DayName3, DayName4, Month1, Month2, MonthName3, MonthName4, Year2, Year4, Hour1, Hour2, Hour12_1, Hour12_2, Min1, Min2, Sec1, Sec2, AmPmUpper, AmPmLower };
    struct Token {
        Tok tok;
        QString literal;
    };
    bool parse(const QString &pattern);

    QLocale locale_;
    QString pattern_;
    QChar decimal_;
    QChar minus_;
    bool fast_ = false;
    bool ampm_ = false;
    std::vector<Token> tokens_;
    QString am_, pm_;
    QString monthShort_[12], monthLong_[12], dayShort_[7], dayLong_[7];
};

} // namespace skeram
