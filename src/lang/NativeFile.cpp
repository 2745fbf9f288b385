/*
 * Wraps the system's file calls in one set of functions, with a Windows and a POSIX version, each
 * returning 0 or a C-library error number so that callers report both systems alike. The writing
 * functions provide the steps of a replace-by-rename: create a new file exclusively, write all of
 * it, sync, close, rename over the target and sync the folder. openForReading checks what kind of
 * file a path names and opens only a regular one, handing back its size with the handle.
 */
#include "lang/NativeFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <QDir>
#ifndef NOMINMAX
#define NOMINMAX // std::min, not the macro
#endif
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace skeram::native {

#ifdef Q_OS_WIN

namespace {

const wchar_t *wide(const QString &path) { return reinterpret_cast<const wchar_t *>(path.utf16()); }

// The C library's number for a Windows error, so that both systems report alike.
int fromWindows(DWORD error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    // Any error not listed becomes EIO, a generic input/output failure.
    default: return EIO;
    }
}

} // namespace

int createNew(const QString &path, Handle &handle)
{
    int fd = -1;
    // _O_EXCL makes the call fail when the file exists, so a file already there is never reused or
    // overwritten.
    const errno_t e = _wsopen_s(&fd, wide(QDir::toNativeSeparators(path)),
                                _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                                _S_IREAD | _S_IWRITE);
    handle = e == 0 ? fd : kNoHandle;
    return e;
}

int writeAll(Handle handle, const char *data, qint64 size)
{
    while (size > 0) {
        // _write takes an unsigned count and returns int, so at most 1 GiB goes per call: 2.5 GiB
        // is written as 1, 1 and 0.5 GiB.
        const unsigned chunk = static_cast<unsigned>(std::min<qint64>(size, 1 << 30));
        const int n = _write(static_cast<int>(handle), data, chunk);
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
    }
    return 0;
}

int sync(Handle handle) { return _commit(static_cast<int>(handle)) == 0 ? 0 : errno; }

int close(Handle handle) { return _close(static_cast<int>(handle)) == 0 ? 0 : errno; }

void copyPermissions(const QString &, Handle) {} // the folder's access rules apply

int rename(const QString &from, const QString &to)
{
    // MOVEFILE_REPLACE_EXISTING lets the move replace the target; MOVEFILE_WRITE_THROUGH makes it
    // return only once the move is on the disk.
    if (MoveFileExW(wide(QDir::toNativeSeparators(from)), wide(QDir::toNativeSeparators(to)),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return fromWindows(GetLastError());
}

int remove(const QString &path) { return _wremove(wide(QDir::toNativeSeparators(path))) == 0 ? 0 : errno; }

void syncFolder(const QString &) {} // MOVEFILE_WRITE_THROUGH has done it

int openForReading(const QString &path, Handle &handle, Kind &kind, qint64 &size)
{
    handle = kNoHandle;
    const QString native = QDir::toNativeSeparators(path);
    const DWORD attributes = GetFileAttributesW(wide(native));
    // _wsopen_s fails on a folder, so a folder is told apart by its attributes first; when the
    // attributes cannot be read, the open below reports the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        kind = Kind::Folder;
        return 0;
    }
    int fd = -1;
    if (const errno_t e = _wsopen_s(&fd, wide(native), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0))
        return e;
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0) {
        const int e = errno;
        _close(fd);
        return e;
    }
    // A device or other non-regular file is closed and reported with no handle and no size.
    kind = (st.st_mode & _S_IFMT) == _S_IFREG ? Kind::Regular : Kind::Other;
    if (kind != Kind::Regular) {
        _close(fd);
        return 0;
    }
    size = st.st_size;
    handle = fd;
    return 0;
}

int read(Handle handle, char *data, qint64 size, qint64 &got)
{
    const int n = _read(static_cast<int>(handle), data, static_cast<unsigned>(std::min<qint64>(size, 1 << 30)));
    if (n < 0)
        return errno;
    got = n;
    return 0;
}

QString errorText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

#else

namespace {

QByteArray local(const QString &path) { return QFile::encodeName(path); }

Kind kindOf(mode_t mode) { return S_ISREG(mode) ? Kind::Regular : S_ISDIR(mode) ? Kind::Folder : Kind::Other; }

} // namespace

int createNew(const QString &path, Handle &handle)
{
    // As on Windows, O_EXCL makes an existing file a failure; the mode 0666 is further narrowed by
    // the umask.
    const int fd = ::open(local(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    handle = fd >= 0 ? fd : kNoHandle;
    return fd >= 0 ? 0 : errno;
}

int writeAll(Handle handle, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(static_cast<int>(handle), data, static_cast<size_t>(std::min<qint64>(size, 1 << 30)));
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same chunk is
            // tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC; // nothing taken and no reason given: the file system is full
        data += n;
        size -= n;
    }
    return 0;
}

int sync(Handle handle)
{
    while (::fsync(static_cast<int>(handle)) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int close(Handle handle)
{
    // After EINTR the descriptor is gone all the same (Linux); anything else is a lost write.
    if (::close(static_cast<int>(handle)) != 0 && errno != EINTR)
        return errno;
    return 0;
}

void copyPermissions(const QString &from, Handle to)
{
    struct stat st;
    // The mode of from, with its file-type bits masked off, goes to the new file; when from cannot
    // be examined, the new file keeps the mode the umask gave it.
    if (::stat(local(from).constData(), &st) == 0)
        ::fchmod(static_cast<int>(to), st.st_mode & 07777);
}

int rename(const QString &from, const QString &to)
{
    // Replaces to in one step when both paths are on the same file system; across file systems it
    // fails with EXDEV.
    return ::rename(local(from).constData(), local(to).constData()) == 0 ? 0 : errno;
}

int remove(const QString &path) { return ::unlink(local(path).constData()) == 0 ? 0 : errno; }

void syncFolder(const QString &folder)
{
    // Syncing the folder puts the renamed entry itself on the disk; failures here are not
    // reported.
    const int fd = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

int openForReading(const QString &path, Handle &handle, Kind &kind, qint64 &size)
{
    handle = kNoHandle;
    // Looked at before it is opened: opening a device can do something of its own.
    struct stat before;
    if (::stat(local(path).constData(), &before) != 0)
        return errno;
    kind = kindOf(before.st_mode);
    if (kind != Kind::Regular)
        return 0;
    // Without waiting, should it have become a FIFO since; and looked at again once open.
    const int fd = ::open(local(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    kind = kindOf(st.st_mode);
    if (kind != Kind::Regular) {
        ::close(fd);
        return 0;
    }
    size = st.st_size;
    handle = fd;
    return 0;
}

int read(Handle handle, char *data, qint64 size, qint64 &got)
{
    while (true) {
        // got is 0 at the end of the file; at most 1 GiB is asked for per call.
        const ssize_t n = ::read(static_cast<int>(handle), data, static_cast<size_t>(std::min<qint64>(size, 1 << 30)));
        if (n >= 0) {
            got = n;
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

QString errorText(int code) { return qt_error_string(code); }

#endif

} // namespace skeram::native
