#pragma once
// Texts of the configuration editors that the language files do not carry: the refusals and
// questions around a write, the hints for names and numbers, the grid's row menu. Russian and
// English, chosen by the interface language.

#include <QString>

namespace skeram {

struct ConfigTexts {
    QString readFirst;      // a write before the list was read
    QString tooManyRows;    // %1 rows in the table, %2 entries on the instrument
    QString busy;           // another operation runs
    QString nameTooLong;    // %1: the most characters a name holds
    QString badCharacter;   // %1: the character
    QString badNumber; // %1 a plain, %2 a scientific example, in the windows' number form
    QString rangeRefused;   // status after a coefficient was refused
    QString entriesNotWritten; // %1: list of entry numbers
    QString insertRow, appendRow, deleteRows, confirmDelete, copy, cut, clear, selectAll;
};

// 0 Russian, 1 English.
const ConfigTexts &configTexts(int lang);

} // namespace skeram
