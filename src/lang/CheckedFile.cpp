/*
 * Writes files so that the target is only ever replaced by a complete, synced copy. CheckedFile, a
 * write-only QIODevice, gathers bytes in a buffer and drains them into a uniquely named temporary
 * file beside the destination. On commit it flushes, syncs, closes and renames that file over the
 * destination. A step that fails records a FileError and removes the temporary file; cancel and
 * the destructor remove it as well. writeFile and copyFile wrap this for whole files,
 * readWholeFile reads with a size limit, and the seam makes a chosen step fail with a chosen
 * error.
 */
#include "lang/CheckedFile.h"

#include "lang/NativeFile.h"
#include "lang/TextHolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <new>

namespace skeram::files {

namespace {

// Bytes gathered before they go to the file: large enough to keep system calls few, small
// enough that an encoder's output is checked as it comes.
constexpr qsizetype kChunk = 64 * 1024;
// Each EEXIST from creating the temporary file means the name is taken, and the next try draws a
// new random tag.
constexpr int kNameTries = 100;

// While false, errors are worded in plain English and not in the language files' texts.
std::atomic<bool> g_interfaceTexts{false};

// The seam of the tests: the step that fails (-1 none) and the error it fails with.
std::atomic<int> g_faultStep{-1};
std::atomic<int> g_faultCode{0};

// Returns 0, meaning go on with the real call, unless seam::failAt chose this very step.
int fault(Step step)
{
    return g_faultStep.load() == static_cast<int>(step) ? g_faultCode.load() : 0;
}

// Where the bytes really go: a link is followed, so that the link stays and its file changes.
QString destination(const QString &target)
{
    const QFileInfo info(target);
    // If the link's target comes back empty, the link's own absolute path is used.
    if (info.isSymLink()) {
        const QString resolved = info.symLinkTarget();
        if (!resolved.isEmpty())
            return resolved;
    }
    return info.absoluteFilePath();
}

QString tempBeside(const QString &dest)
{
    const QFileInfo info(dest);
    // Takes 24 random bits as six zero-padded hex digits. For example, 0xa3f gives "000a3f", so
    // "data.csv" gets "data.csv.000a3f.tmp" in the same folder as the destination.
    const QString tag = QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16).rightJustified(6, u'0');
    return info.absolutePath() + u'/' + info.fileName() + u'.' + tag + QStringLiteral(".tmp");
}

} // namespace

const char *stepName(Step step)
{
    switch (step) {
    case Step::Open: return "open";
    case Step::Write: return "write";
    case Step::Flush: return "flush";
    case Step::Sync: return "sync";
    case Step::Close: return "close";
    case Step::Rename: return "rename";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

void useInterfaceTexts(bool on) { g_interfaceTexts = on; }

QString FileError::reasonText() const
{
    // The language files name the system's error numbers (section "LibUSB"); one they do not
    // name keeps the system's own words.
    const QString named = g_interfaceTexts && code ? MesLibUSB().forError(-code) : QString();
    // The code is stored as a positive errno, while forError takes it negated, as libusb results
    // are. A zero code, or texts turned off, keeps the system's reason.
    return named.isEmpty() ? reason : named;
}

QString FileError::text() const
{
    const QString where = QDir::toNativeSeparators(file);
    if (g_interfaceTexts && !Mes().FileNotWritten.isEmpty())
        return Mes().FileNotWritten + u' ' + where + QStringLiteral(": ") + reasonText();
    // This fallback always uses the system's reason, never reasonText.
    return QStringLiteral("cannot write %1: %2").arg(where, reason);
}

// ---- CheckedFile --------------------------------------------------------------------------

CheckedFile::CheckedFile(QString target) : target_(std::move(target)) {}

CheckedFile::~CheckedFile() { discard(); }

bool CheckedFile::systemFailure(Step step, int code)
{
    if (code == 0)
        code = EIO; // never "unknown": a failure without a number is an input/output error
    // Unlike fail, this overwrites any earlier failure and removes the temporary file at once. It
    // returns false so that callers can return its result directly.
    failed_ = true;
    failure_ = FileError{target_, step, code, native::errorText(code)};
    setErrorString(failure_.reason);
    discard();
    return false;
}

void CheckedFile::fail(const QString &reason)
{
    // Only the first failure is kept. Its code of 0 makes reasonText show the given reason, and
    // the temporary file stays until commit, cancel or destruction removes it.
    if (failed_)
        return;
    failed_ = true;
    failure_ = FileError{target_, Step::Write, 0, reason};
    setErrorString(reason);
}

bool CheckedFile::open(OpenMode mode)
{
    // Only WriteOnly, optionally with Truncate or Unbuffered, is accepted. Reading, Append or Text
    // mode fails, as does opening twice or opening after a failure.
    if (isOpen() || failed_ || (mode & ~(WriteOnly | Truncate | Unbuffered)) != 0 || !(mode & WriteOnly))
        return false;
    const QString dest = destination(target_);
    int code = fault(Step::Open);
    for (int i = 0; code == 0 && i < kNameTries; ++i) {
        temp_ = tempBeside(dest);
        // Any result other than EEXIST ends the loop. After 100 taken names, code is still EEXIST
        // and the open fails with it.
        code = native::createNew(temp_, handle_);
        if (code != EEXIST)
            break;
    }
    if (code != 0) {
        temp_.clear();
        handle_ = native::kNoHandle;
        return systemFailure(Step::Open, code);
    }
    native::copyPermissions(dest, handle_);
    buffer_.reserve(kChunk);
    // Unbuffered makes QIODevice pass each write straight to writeData, so buffer_ is the only
    // buffering.
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 CheckedFile::writeData(const char *data, qint64 len)
{
    if (failed_ || handle_ == native::kNoHandle)
        return -1;
    try {
        buffer_.append(data, len);
    } catch (const std::bad_alloc &) {
        systemFailure(Step::Write, ENOMEM);
        return -1;
    }
    // Bytes go to the file only once 64 KiB have gathered. For example, after three 30 KiB writes,
    // all 90 KiB are written together.
    if (buffer_.size() >= kChunk && !drain(Step::Write))
        return -1;
    // Reports the whole length as taken, even while the bytes still sit in the buffer.
    return len;
}

bool CheckedFile::drain(Step step)
{
    int code = fault(step);
    if (code == 0)
        code = native::writeAll(handle_, buffer_.constData(), buffer_.size());
    if (code != 0)
        return systemFailure(step, code);
    // resize(0) keeps the reserved capacity for the next chunk.
    buffer_.resize(0);
    return true;
}

bool CheckedFile::commit()
{
    // The error from an earlier failure stays in failure().
    if (!isOpen() || failed_ || handle_ == native::kNoHandle) {
        discard();
        return false;
    }
    // The last bytes are drained under Flush, so their failure is reported as a flush, not a
    // write.
    if (!drain(Step::Flush))
        return false;
    int code = fault(Step::Sync);
    if (code == 0)
        code = native::sync(handle_);
    if (code != 0)
        return systemFailure(Step::Sync, code);
    code = fault(Step::Close);
    // The handle is closed even under a forced fault, and a forced code wins over the real result.
    const int closed = native::close(handle_);
    handle_ = native::kNoHandle;
    if (code == 0)
        code = closed;
    if (code != 0)
        return systemFailure(Step::Close, code);
    const QString dest = destination(target_);
    code = fault(Step::Rename);
    if (code == 0)
        code = native::rename(temp_, dest);
    if (code != 0)
        return systemFailure(Step::Rename, code);
    // Cleared so that a later discard does not try to remove the renamed file.
    temp_.clear();
    // Its result is ignored: the file is already in place.
    native::syncFolder(QFileInfo(dest).absolutePath());
    QIODevice::close();
    return true;
}

void CheckedFile::cancel() { discard(); }

void CheckedFile::discard()
{
    if (handle_ != native::kNoHandle) {
        native::close(handle_);
        handle_ = native::kNoHandle;
    }
    if (!temp_.isEmpty()) {
        native::remove(temp_);
        temp_.clear();
    }
    // Assigning an empty array frees the memory, which resize(0) would keep.
    buffer_ = QByteArray();
    if (isOpen())
        QIODevice::close();
}

// ---- whole files --------------------------------------------------------------------------

bool writeFile(const QString &path, QByteArrayView bytes, FileError *error)
{
    CheckedFile file(path);
    if (file.open() && file.write(bytes.data(), bytes.size()) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.failure();
    return false;
}

bool copyFile(const QString &from, const QString &to, FileError *error)
{
    auto failed = [&](FileError e) {
        if (error)
            *error = std::move(e);
        return false;
    };
    native::Handle in = native::kNoHandle;
    native::Kind kind = native::Kind::Other;
    qint64 size = 0;
    if (const int code = native::openForReading(from, in, kind, size))
        return failed(FileError{from, Step::Open, code, native::errorText(code)});
    // Folders, devices and pipes are refused before the target is touched, so no temporary file is
    // made.
    if (kind != native::Kind::Regular)
        return failed(FileError{from, Step::Open, 0, QStringLiteral("not a regular file")});
    CheckedFile out(to);
    if (!out.open()) {
        native::close(in);
        return failed(out.failure());
    }
    QByteArray chunk(kChunk, Qt::Uninitialized);
    while (true) {
        qint64 got = 0;
        if (const int code = native::read(in, chunk.data(), chunk.size(), got)) {
            native::close(in);
            // A read failure names the source file, with the Write step.
            return failed(FileError{from, Step::Write, code, native::errorText(code)});
        }
        if (got == 0)
            break;
        if (out.write(chunk.constData(), got) != got) {
            native::close(in);
            return failed(out.failure());
        }
    }
    native::close(in);
    // On failure, out's destructor removes its temporary file.
    if (!out.commit())
        return failed(out.failure());
    return true;
}

bool readWholeFile(const QString &path, qint64 limit, QByteArray &data, QString *error)
{
    auto failed = [&](const QString &why) {
        if (error)
            *error = why;
        data.clear();
        return false;
    };
    native::Handle handle = native::kNoHandle;
    native::Kind kind = native::Kind::Other;
    qint64 size = 0;
    if (const int code = native::openForReading(path, handle, kind, size))
        return failed(QStringLiteral("cannot open the file: %1").arg(native::errorText(code)));
    if (kind == native::Kind::Folder)
        return failed(QStringLiteral("a folder, not a file"));
    if (kind != native::Kind::Regular)
        return failed(QStringLiteral("not a regular file (a device, a FIFO or a socket); nothing was read"));
    auto tooLarge = [&](qint64 bytes) {
        native::close(handle);
        return failed(QStringLiteral("the file holds %1 bytes, more than the %2 bytes this program reads").arg(bytes).arg(limit));
    };
    // The size reported at open is checked first, so an oversized file costs no allocation.
    if (size > limit)
        return tooLarge(size);
    try {
        // The size the system reports; more is taken only when the file grew since.
        data.resize(static_cast<qsizetype>(size));
        qint64 done = 0;
        QByteArray more;
        while (true) {
            // Once the reported size is filled, reads go into a spare chunk to find growth. For
            // example, a file reported at 100 bytes that grew to 150 fills 100, then reads 50
            // more, and a read of 0 ends the loop.
            const bool grown = done == data.size();
            if (grown)
                more.resize(kChunk);
            char *into = grown ? more.data() : data.data() + done;
            const qint64 room = grown ? more.size() : data.size() - done;
            qint64 got = 0;
            if (const int code = native::read(handle, into, room, got)) {
                native::close(handle);
                return failed(QStringLiteral("cannot read the file: %1").arg(native::errorText(code)));
            }
            if (got == 0)
                break;
            if (grown) {
                // Growth past the limit fails like a file that was too large from the start.
                if (done + got > limit)
                    return tooLarge(done + got);
                data.append(more.constData(), got);
            }
            done += got;
        }
        // If 100 bytes were reported but only 80 read, the array is cut to 80.
        data.resize(static_cast<qsizetype>(done)); // a file that shrank since
    } catch (const std::bad_alloc &) {
        native::close(handle);
        return failed(QStringLiteral("not enough memory to read the file (%1 bytes)").arg(size));
    }
    native::close(handle);
    return true;
}

namespace seam {

void failAt(Step step, int code)
{
    // The code is stored before the step, so a fault() that sees the step also reads its code.
    g_faultCode = code;
    g_faultStep = static_cast<int>(step);
}

// Only the step is reset; the stale code is never returned because no step equals -1.
void clear() { g_faultStep = -1; }

} // namespace seam

} // namespace skeram::files
