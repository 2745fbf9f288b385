#pragma once
// The one rule for every number the windows show: the system locale's decimal separator and
// minus sign, and no group separator ("67,6" and "9,20E-01" under a Russian locale). The grid,
// the export and the report format their cells with it (DisplayFormat), the materials editor its
// coefficients. Files, the instrument and the command-line tool keep the C form.

#include <QChar>
#include <QLocale>

namespace skeram {

struct NumberSymbols {
    QChar decimal = u'.';
    QChar minus = u'-';

    static NumberSymbols of(const QLocale &locale);
    // Those of the system locale, read once.
    static const NumberSymbols &system();
};

} // namespace skeram
