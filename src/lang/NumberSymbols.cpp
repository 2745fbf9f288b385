/*
 * Takes a locale's decimal separator and minus sign, each kept at '.' or '-' when the locale gives
 * none; system() reads the system locale once.
 */
#include "lang/NumberSymbols.h"

namespace skeram {

NumberSymbols NumberSymbols::of(const QLocale &locale)
{
    NumberSymbols s;
    if (!locale.decimalPoint().isEmpty())
        s.decimal = locale.decimalPoint().front();
    if (!locale.negativeSign().isEmpty())
        s.minus = locale.negativeSign().front();
    return s;
}

const NumberSymbols &NumberSymbols::system()
{
    static const NumberSymbols symbols = of(QLocale::system());
    return symbols;
}

} // namespace skeram
