/*
 * Tests the build-date text with the built-in Russian texts. A compiler date "Mmm dd yyyy" is
 * split into three words, and its month is found by its English three-letter name. The pieces are
 * joined with the Of and Month texts, and versionLine puts the version text and number in front.
 * The maker's telephone lines are checked too.
 */
#include "about/BuildDate.h"
#include "about/Maker.h"

#include <gtest/gtest.h>

namespace skeram::about {
namespace {

// The built-in Russian texts of the date, as the language files' defaults give them.
TMesAbout russianDefaults()
{
    TMesAbout t;
    t.Of = QStringLiteral(" от ");
    t.Version = QStringLiteral("Версия ");
    const char16_t *months[] = {u" января ", u" февраля ", u" марта ",    u" апреля ",  u" мая ",    u" июня ",
                                u" июля ",   u" августа ", u" сентября ", u" октября ", u" ноября ", u" декабря "};
    for (int i = 0; i < 12; ++i)
        t.Month[i] = QString::fromUtf16(months[i]);
    return t;
}

TEST(BuildDate, DayMonthAndYearOfCompilerDates)
{
    const TMesAbout ru = russianDefaults();
    struct Case {
        const char *date;
        const char16_t *text;
    };
    // An unknown name, or a known one in lower case, falls back to the first month, as the last
    // two cases show.
    const Case cases[] = {
        {"Jan  1 2024", u" от  1  января  2024"},   {"Feb  9 2023", u" от  9  февраля  2023"},
        {"Mar 10 2025", u" от  10  марта  2025"},   {"Apr 30 2024", u" от  30  апреля  2024"},
        {"May 15 2024", u" от  15  мая  2024"},     {"Jun  2 2024", u" от  2  июня  2024"},
        {"Jul 31 2024", u" от  31  июля  2024"},    {"Aug 19 2024", u" от  19  августа  2024"},
        {"Sep  5 2024", u" от  5  сентября  2024"}, {"Oct 11 2024", u" от  11  октября  2024"},
        {"Nov 28 2024", u" от  28  ноября  2024"},  {"Dec 25 2024", u" от  25  декабря  2024"},
        {"Xyz 25 2024", u" от  25  января  2024"},  {"jan 25 2024", u" от  25  января  2024"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(buildDateText(QString::fromLatin1(c.date), ru), QString::fromUtf16(c.text)) << c.date;
}

TEST(BuildDate, WordsAreCutToTheirWidths)
{
    // Each word is cut to a fixed width: month 3 characters, day 2, year 4, so 123 gives 12 and
    // 20245 gives 2024.
    const auto parts = splitBuildDate(u"Janvier 123 20245");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->month, QStringLiteral("Jan"));
    EXPECT_EQ(parts->day, QStringLiteral("12"));
    EXPECT_EQ(parts->year, QStringLiteral("2024"));
}

TEST(BuildDate, FewerThanThreeWordsGiveNoDate)
{
    const TMesAbout ru = russianDefaults();
    // Fewer than three words give no value; a trailing blank after two words does not count as a
    // third.
    for (const char *date : {"", "   ", "Jan", "Jan  5", "Jan 5 "})
        EXPECT_FALSE(buildDateText(QString::fromLatin1(date), ru)) << '"' << date << '"';
}

TEST(BuildDate, VersionLine)
{
    const TMesAbout ru = russianDefaults();
    const QString date = *buildDateText(u"Mar  7 2025", ru);
    EXPECT_EQ(versionLine(ru.Version, QStringLiteral("2.3.4.5"), date),
              QStringLiteral("Версия  2.3.4.5  от  7  марта  2025"));
    EXPECT_EQ(versionLine(QStringLiteral("Version"), QStringLiteral("2.3.4.5"), QStringLiteral("of 7 March 2025")),
              QStringLiteral("Version 2.3.4.5 of 7 March 2025"));
}

TEST(Maker, TelephoneLines)
{
    // Three numbers on three lines. The first two lines end in a comma, and every line after the
    // first is indented by seven blanks.
    const QStringList lines = maker::telephoneLines().split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromUtf8(maker::kTelephones[0]) + u',');
    EXPECT_EQ(lines[1], QString(7, u' ') + QString::fromUtf8(maker::kTelephones[1]) + u',');
    EXPECT_EQ(lines[2], QString(7, u' ') + QString::fromUtf8(maker::kTelephones[2]));
}

} // namespace
} // namespace skeram::about
