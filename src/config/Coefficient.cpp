#include "config/Coefficient.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace skeram {

namespace {
const QRegularExpression &numberPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?$)"));
    return re;
}
const QRegularExpression &prefixPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d*([.,]\d*)?)?([eE][+-]?\d*)?$)"));
    return re;
}
// The typed text in the C form the patterns know: the locale's separator and minus sign (also
// the typographic minus) as "." and "-".
QString normalised(const QString &text, const NumberSymbols &symbols)
{
    QString t = text.trimmed();
    if (symbols.decimal != u'.' && symbols.decimal != u',')
        t.replace(symbols.decimal, u'.');
    if (symbols.minus != u'-')
        t.replace(symbols.minus, u'-');
    t.replace(QChar(0x2212), u'-');
    return t;
}
} // namespace

QString formatCoefficient(double value, const NumberSymbols &symbols)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QString(symbols.minus) + QStringLiteral("INF") : QStringLiteral("INF");
    // C's %E: two decimals, an exponent of at least two digits; then the window's symbols. The
    // exponent keeps its own "+" and "-", as the pattern "0.00E+00" writes them.
    QString text = QString::asprintf("%.2E", value);
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0)
        text[point] = symbols.decimal;
    if (text.startsWith(u'-'))
        text[0] = symbols.minus;
    return text;
}

std::optional<double> parseCoefficient(const QString &text, const NumberSymbols &symbols)
{
    QString t = normalised(text, symbols);
    if (!numberPattern().match(t).hasMatch())
        return std::nullopt;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool coefficientPrefix(const QString &text, const NumberSymbols &symbols)
{
    return prefixPattern().match(normalised(text, symbols)).hasMatch();
}

} // namespace skeram
