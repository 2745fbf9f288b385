#pragma once
// A real file system of its own that a test fills to the last byte: a small tmpfs mounted on a
// temporary folder. Mounting needs root (CI runs the tests as root); elsewhere available() is
// false and why() says so, for the test to skip with that reason.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace skeram::test {

class FullDisk {
public:
    explicit FullDisk(qint64 bytes = 4 << 20);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool available() const { return mounted_; }
    const QString &why() const { return why_; }
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

    // Takes every free byte with a filler file; false when the file system still takes a byte.
    bool fill();
    // Gives the filler's bytes back.
    void release();

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    QString why_;
};

// Bytes that are not all alike, so that a file that lost some of them shows.
QByteArray patternBytes(qsizetype size, char seed = 0);

} // namespace skeram::test
