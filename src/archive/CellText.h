#pragma once
// What a spreadsheet cell may carry. Names come from the instrument or from a file anyone can
// edit, and titles from a language file, so every text passes here on its way into an export.

#include <QString>

namespace skeram {

// Control characters other than tab, line feed and carriage return are dropped: they show
// nothing, and XML 1.0 cannot carry them. U+FFFE, U+FFFF and half of a surrogate pair are no
// characters at all and become U+FFFD, which marks the place as damaged, as reading broken UTF-8
// does.
QString cleanCellText(const QString &text);

// A text that begins with "=", "+", "-", "@", a tab or a carriage return gets a leading
// apostrophe, so that a spreadsheet opening a CSV file shows it as text instead of computing it.
// Only for texts: a number the program formatted is written as it stands.
QString guardFormula(const QString &text);

} // namespace skeram
