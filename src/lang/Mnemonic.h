#pragma once
// Menu mnemonics: the letter after a single '&' in a menu text ("&Файл", "Save &As..."); "&&"
// stands for an ampersand. The language files give each menu entry its letter; entries whose
// text comes from elsewhere (skin file names, unit names, an older language file) get the first
// letter still free in their menu.

#include <QChar>
#include <QString>
#include <QStringList>

namespace skeram::mnemonic {

// The marked letter in lower case, or a null QChar when the text marks none.
QChar of(const QString &text);
// The text as it reads outside a menu: markers removed, "&&" back to "&".
QString plain(const QString &text);
// The texts of one menu, each with a letter of its own where possible: a text that marks one
// keeps it; one that does not gets '&' before its first letter that no other entry uses yet.
QStringList complete(const QStringList &texts);

} // namespace skeram::mnemonic
