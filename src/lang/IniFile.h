#pragma once
// Profile-string INI files, read and written the way the Windows profile functions do it:
// sections and keys match without regard to case, blanks around a value are dropped, one pair
// of enclosing quotation marks is removed, a value is cut at 2047 characters, and a missing
// file, section or key gives the caller's default. Every write goes to the disk at once.
// The files are UTF-8 (a byte-order mark is accepted and kept out of the first line).

#include <QString>
#include <QStringList>
#include <vector>

namespace skeram {

class IniFile {
public:
    static constexpr int kMaxValueLength = 2047;

    explicit IniFile(QString path);

    const QString &path() const { return path_; }
    bool exists() const { return exists_; }

    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal with an optional minus sign, or hexadecimal after "$", or after "0x"/"0X" when the
    // value is longer than two characters; anything else (or a missing key) gives def.
    int readInteger(const QString &section, const QString &key, int def) const;
    // Any integer other than 0 is true; a value that is not an integer gives def.
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList keys(const QString &section) const;

    // Each write reaches the file before it returns; false when the file cannot be written
    // (a read-only file counts as one that cannot be written, even for a privileged user).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    // Why the last write failed: the file and the system's reason; empty after a good one.
    const QString &lastError() const { return error_; }

    static bool parseInteger(const QString &text, int &out);

private:
    int findSection(const QString &section) const;              // index of the header line, -1
    int findKey(int sectionLine, const QString &key) const;     // index of the key line, -1
    bool flush();

    QString path_;
    bool exists_ = false;
    QStringList lines_;
    QString error_;
};

} // namespace skeram
