/*
 * Turns the compiler's build date into the about window's date and version texts. splitBuildDate
 * cuts the date into month, day and year words. monthIndex maps the English month to an index into
 * the language's Month texts. buildDateText joins the parts after the Of text, and versionLine
 * puts the Version text and file version before it.
 */
#include "about/BuildDate.h"

#include <QList>
#include <array>

namespace skeram::about {

std::optional<BuildDateParts> splitBuildDate(QStringView date)
{
    // SkipEmptyParts drops the empty word left by the second blank before a one-digit day, so the
    // day is still the second word.
    const QList<QStringView> words = date.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 3)
        return std::nullopt;
    return BuildDateParts{words[0].left(3).toString(), words[1].left(2).toString(), words[2].left(4).toString()};
}

int monthIndex(QStringView abbreviation)
{
    static constexpr std::array<const char16_t *, 12> kMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                                 u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (int i = 0; i < static_cast<int>(kMonths.size()); ++i)
        if (abbreviation == QStringView(kMonths[i]))
            return i;
    return 0;
}

std::optional<QString> buildDateText(QStringView date, const TMesAbout &texts)
{
    const std::optional<BuildDateParts> parts = splitBuildDate(date);
    if (!parts)
        return std::nullopt;
    // monthIndex returns 0 to 11 in every case, so Month is indexed within its twelve entries.
    return texts.Of + u' ' + parts->day + u' ' + texts.Month[monthIndex(parts->month)] + u' ' + parts->year;
}

QString versionLine(const QString &versionText, const QString &fileVersion, const QString &dateText)
{
    return versionText + u' ' + fileVersion + u' ' + dateText;
}

} // namespace skeram::about
