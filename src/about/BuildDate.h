#pragma once
// The build date and version line of the about window, from the compiler's date of the build
// ("Mmm dd yyyy", a one-digit day preceded by a second blank) and the language texts.

#include "lang/TextHolders.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace skeram::about {

struct BuildDateParts {
    QString month; // English abbreviation, up to 3 characters
    QString day;   // up to 2 characters, one digit for days 1 to 9
    QString year;  // up to 4 characters
};

// Takes up to 3, 2 and 4 characters of the first three words; nothing when there are fewer words.
std::optional<BuildDateParts> splitBuildDate(QStringView date);

// 0 for "Jan" … 11 for "Dec"; any other abbreviation counts as January.
int monthIndex(QStringView abbreviation);

// Of, a blank, the day, a blank, the month text, a blank, the year. The blanks of the texts and
// of the joins add up. Nothing when the date does not split into three words.
std::optional<QString> buildDateText(QStringView date, const TMesAbout &texts);

// The Version text, a blank, the file version, a blank, the date text.
QString versionLine(const QString &versionText, const QString &fileVersion, const QString &dateText);

} // namespace skeram::about
