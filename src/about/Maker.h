#pragma once
// The maker's contacts, shown by the about window and opened by the main window's web action.
// Kept in this one place so a real address or number changes here only.

#include <QString>
#include <QStringList>
#include <array>

namespace skeram::maker {

inline constexpr const char *kWebAddress = "https://www.example.com/";
inline constexpr const char *kEMail = "info@example.com";
inline constexpr std::array<const char *, 3> kTelephones = {"+7 (000) 000-00-00", "+7 (000) 000-00-01",
                                                            "+7 (000) 000-00-02"};

// The numbers one per line: each but the last followed by a comma, the lines after the first
// beginning with seven blanks.
inline QString telephoneLines()
{
    QStringList lines;
    for (std::size_t i = 0; i < kTelephones.size(); ++i) {
        QString line = QString::fromUtf8(kTelephones[i]);
        if (i > 0)
            line.prepend(QString(7, u' '));
        if (i + 1 < kTelephones.size())
            line.append(u',');
        lines.append(line);
    }
    return lines.join(u'\n');
}

} // namespace skeram::maker
