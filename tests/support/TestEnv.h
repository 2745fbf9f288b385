#pragma once
// Helpers shared by the tests: a scratch folder that plays the executable's folder.

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace skeram::test {

// A fresh folder that the program takes for its own folder (language files, settings, skins)
// for as long as the object lives.
class ProgramDir {
public:
    ProgramDir();
    ~ProgramDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }
    void write(const QString &name, const QByteArray &content) const;
    // Copies a file of the build's bin/ folder (RUS.ini, ENG.ini, …) into this folder.
    void copyFromBin(const QString &name) const;

private:
    QTemporaryDir dir_;
};

// The build's bin/ folder (program, simulator library, data files).
QString binDir();

} // namespace skeram::test
