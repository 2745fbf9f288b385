#pragma once
// The program's own texts that the language files do not carry, each table in Russian and in
// English, chosen by the interface language (0 Russian, 1 English). They live here beside the
// holders of the language files so that every text of the program is found in one room.

#include <QString>

namespace skeram {

// Help → the protocol log of the next operation: the menu entry and the file dialog's filter.
struct SupportTexts {
    QString entry, filter;
};
const SupportTexts &supportTexts(int lang);

// Opening an archive while downloaded rows are in no file.
struct RecoveryCopyTexts {
    QString kept;    // %1: the recovery copy
    QString notKept; // %1: the recovery folder, %2: the Save As entry
};
const RecoveryCopyTexts &recoveryCopyTexts(int lang);

// The print preview's button that writes the report as PDF.
QString exportPdfText(int lang);

// The words around the udev rule's command when the instrument cannot be opened.
struct UdevHintTexts {
    QString missing;   // no rule installed
    QString installed; // %1: the rule that is there, yet the device is still refused
    QString replug;
};
const UdevHintTexts &udevHintTexts(int lang);

// The archive grid: its search panel, row menu and delete questions.
struct GridTexts {
    QString search, searchHint, copy, cut, del, selectAll, deleteOne, deleteMany /* %1 rows */, confirm;
};
const GridTexts &gridTexts(int lang);

// The configuration editors: the refusals and questions around a write, the hints for names and
// numbers, the grid's row menu.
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
const ConfigTexts &configTexts(int lang);

// The screen window's picture menu and its refusals.
struct ScreenTexts {
    QString copy, save, saveFailed /* %1 file, %2 reason */, busy;
};
const ScreenTexts &screenTexts(int lang);

} // namespace skeram
