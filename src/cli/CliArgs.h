#pragma once
// The arguments after a command's name, read against the command's own table of options: the
// options it takes (a flag, or one that takes the next argument as its value), wherever they
// stand among the file names. What an option's value must be, and what the command makes of
// the file names, stays with the command; the checks several commands share are here.

#include "cli/Cli.h"

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace skeram::cli {

struct OptionSpec {
    const char *name; // "--json"
    bool takesValue = false;
};

// A flag.
inline constexpr OptionSpec flag(const char *name) { return {name, false}; }
// An option that takes the next argument as its value.
inline constexpr OptionSpec valued(const char *name) { return {name, true}; }

class CommandArgs {
public:
    CommandArgs(const QStringList &args, const std::vector<OptionSpec> &table);

    QStringList positional; // every argument that does not start with "--", in order
    QStringList unknown;    // options the table does not name, in order

    bool has(const char *name) const;
    // The value of the option given last under name; a null text when it stood last of all
    // without one; empty when the option was not given.
    std::optional<QString> value(const char *name) const;
    // Which of names was given last; empty when none was.
    QString lastOf(std::initializer_list<const char *> names) const;
    // Nothing but the options of the table and exactly count file names.
    bool exactly(qsizetype count) const { return unknown.isEmpty() && positional.size() == count; }

private:
    std::vector<std::pair<QString, QString>> given_; // option and value, in order
};

// Prints the command's usage line(s) on stderr; Usage.
int usageError(const char *text);


} // namespace skeram::cli
