#pragma once
// The few calls on files that Qt does not check closely enough, on the operating system's own
// terms: every one returns 0 or the system's error number (errno; on Windows the C library's
// number for the system's error), so that the caller can name the reason. This is the only
// place with POSIX or Windows file calls.

#include <QString>
#include <QtGlobal>

namespace skeram::native {

using Handle = qintptr;
inline constexpr Handle kNoHandle = -1;

// Creates path for writing; fails with EEXIST when something is there already.
int createNew(const QString &path, Handle &handle);
// Writes all size bytes (short writes are continued, interrupted ones repeated).
int writeAll(Handle handle, const char *data, qint64 size);
// Makes the data written so far durable.
int sync(Handle handle);
int close(Handle handle);
// Gives the new file the permission bits of the one it replaces (when there is one).
void copyPermissions(const QString &from, Handle to);
// Moves from over to, replacing it in one step.
int rename(const QString &from, const QString &to);
int remove(const QString &path);
// Makes a rename in folder durable; some file systems cannot, so nothing is reported.
void syncFolder(const QString &folder);

enum class Kind { Regular, Folder, Other };

// Opens path for reading without waiting (a FIFO without a writer would wait forever) and says
// what it is before a byte is read; the handle is open only when 0 is returned.
int openForReading(const QString &path, Handle &handle, Kind &kind, qint64 &size);
// Reads up to size bytes into data; got is 0 at the end of the file.
int read(Handle handle, char *data, qint64 size, qint64 &got);

// The system's words for an error number ("No space left on device").
QString errorText(int code);

} // namespace skeram::native
