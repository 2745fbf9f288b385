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
} // namespace

QString formatCoefficient(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // C's %E: two decimals, an exponent of at least two digits, in the C locale's form.
    return QString::asprintf("%.2E", value);
}

std::optional<double> parseCoefficient(const QString &text)
{
    QString t = text.trimmed();
    if (!numberPattern().match(t).hasMatch())
        return std::nullopt;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool coefficientPrefix(const QString &text) { return prefixPattern().match(text.trimmed()).hasMatch(); }

} // namespace skeram
