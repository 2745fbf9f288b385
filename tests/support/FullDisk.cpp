/*
 * Gives tests a small tmpfs mounted on a fresh temporary folder, so that writes there can be made
 * to fail for lack of space. The constructor mounts it with the mount tool and, on failure, keeps
 * that tool's output as the reason; the destructor unmounts only what it mounted. A test calls
 * fill(), makes its write, then release(), which deletes the filler file. patternBytes gives
 * varied bytes for files whose damage must show.
 */
#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace skeram::test {

namespace {

const QString kFiller = QStringLiteral(".filler");

// Runs a tool for up to 20 s with both output channels merged; success needs a normal exit with
// code 0, and the trimmed output is kept even on failure.
bool run(const QString &program, const QStringList &args, QString *output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return ok;
}

} // namespace

FullDisk::FullDisk(qint64 bytes)
{
    if (!dir_.isValid()) {
        why_ = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    QString said;
    mounted_ = run(QStringLiteral("mount"),
                   {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                    QStringLiteral("size=%1,mode=0777").arg(bytes), QStringLiteral("tmpfs"), dir_.path()},
                   &said);
    if (!mounted_)
        why_ = QStringLiteral("a small tmpfs could not be mounted (it needs root, as in CI): %1").arg(said);
}

FullDisk::~FullDisk()
{
    // The lazy unmount (-l) still detaches the mount if a file in it is open.
    if (mounted_)
        run(QStringLiteral("umount"), {QStringLiteral("-l"), dir_.path()}, nullptr);
}

bool FullDisk::fill()
{
    QFile filler(file(kFiller));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // The file is unbuffered, so each write reaches the file system at once and a short write
    // shows at once that the space is gone.
    const QByteArray chunk(64 * 1024, 'f');
    while (filler.write(chunk) == chunk.size()) {
    }
    // Down to the last byte: what is left of a page goes too.
    while (filler.write("f", 1) == 1) {
    }
    filler.close();
    QFile probe(file(QStringLiteral(".probe")));
    // The disk counts as full only when a fresh file opens but its one-byte write fails; if the
    // probe cannot open at all, fill() returns false.
    const bool full = probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && probe.write("x", 1) != 1;
    probe.close();
    QFile::remove(probe.fileName());
    return full;
}

void FullDisk::release() { QFile::remove(file(kFiller)); }

QByteArray patternBytes(qsizetype size, char seed)
{
    QByteArray out(size, Qt::Uninitialized);
    // The seed changes the starting state, so different seeds give different streams; each byte is
    // the low byte of the state after three shift-and-xor steps.
    quint32 x = 2463534242u + static_cast<unsigned char>(seed);
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<char>(x);
    }
    return out;
}

} // namespace skeram::test
