/*
 * Splits a command's arguments against its option table. Plain arguments go to positional, options
 * the table lacks go to unknown, and known ones go into given_ in order. The lookups scan given_
 * from its end, so the last occurrence of an option wins.
 */
#include "cli/CliArgs.h"

#include <algorithm>

namespace skeram::cli {

CommandArgs::CommandArgs(const QStringList &args, const std::vector<OptionSpec> &table)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
            continue;
        }
        const auto spec = std::find_if(table.begin(), table.end(), [&](const OptionSpec &o) { return a == QLatin1String(o.name); });
        if (spec == table.end())
            unknown << a;
        else if (!spec->takesValue)
            given_.emplace_back(a, QString());
        else
            given_.emplace_back(a, i + 1 < args.size() ? args[++i] : QString());
    }
}

bool CommandArgs::has(const char *name) const
{
    return std::any_of(given_.cbegin(), given_.cend(), [&](const auto &g) { return g.first == QLatin1String(name); });
}

std::optional<QString> CommandArgs::value(const char *name) const
{
    for (auto it = given_.crbegin(); it != given_.crend(); ++it)
        if (it->first == QLatin1String(name))
            return it->second;
    return std::nullopt;
}

QString CommandArgs::lastOf(std::initializer_list<const char *> names) const
{
    // Returns the option's own name; for example, "--text --binary" gives "--binary".
    for (auto it = given_.crbegin(); it != given_.crend(); ++it)
        for (const char *n : names)
            if (it->first == QLatin1String(n))
                return it->first;
    return {};
}

int usageError(const char *text)
{
    err() << text;
    return Usage;
}


} // namespace skeram::cli
