/*
 * Appends one JSON line per USB transfer or event to a log file. All calls share one State behind
 * one mutex, so worker and interface threads may both call in. open closes any earlier file and
 * starts the clock that stamps "t". line writes and flushes each entry and keeps only the first
 * write or close failure, which takeFailure words and clears. A file named for the next operation
 * only is closed by operationEnded.
 */
#include "device/ProtocolLog.h"

#include "lang/CheckedFile.h"
#include "lang/NativeFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace skeram::protocollog {

namespace {
struct State {
    QMutex mutex;
    FILE *file = nullptr;
    QString path;
    // Set when the file serves one operation; operationEnded then closes it.
    bool nextOnly = false;
    QElapsedTimer clock;
    // The first line that did not reach the file: the file and the system's error number.
    QString failedPath;
    int failedCode = 0;
};

State &state()
{
    static State s;
    return s;
}

std::string quoted(const QString &text)
{
    std::string out = "\"";
    // Quotes and backslashes get a backslash, and bytes below 0x20 are dropped. For example, a"b
    // plus a newline becomes "a\"b". UTF-8 bytes of 0x80 and above pass unchanged through the
    // unsigned cast.
    for (const char c : text.toStdString()) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + '"';
}

void failLocked(State &s, int code)
{
    // Only the first failure is kept. Later ones are ignored until takeFailure or a successful
    // open clears it.
    if (s.failedPath.isEmpty()) {
        s.failedPath = s.path;
        // A failing call that left errno at 0 is recorded as EIO, so a kept failure never has code
        // 0.
        s.failedCode = code ? code : EIO;
    }
}

void closeLocked(State &s)
{
    // A close failure is charged to the old path before the path is cleared.
    if (s.file && std::fclose(s.file) != 0)
        failLocked(s, errno);
    s.file = nullptr;
    s.path.clear();
    s.nextOnly = false;
}

bool open(const QString &path, bool nextOnly, QString *error)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    closeLocked(s);
    // An empty path only closes the log. Any close failure stays for takeFailure.
    if (path.isEmpty())
        return true;
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "a");
    if (!f) {
        if (error)
            *error = native::errorText(errno);
        return false;
    }
    // A file that opens forgets the previous file's unreported failure.
    s.failedPath.clear();
    s.failedCode = 0;
    s.file = f;
    s.path = path;
    s.nextOnly = nextOnly;
    s.clock.start();
    return true;
}

void line(const std::string &body)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.file)
        return;
    // Elapsed 12 with body "event":"open","result":0 gives {"t":12,"event":"open","result":0}.
    const std::string text = "{\"t\":" + std::to_string(s.clock.elapsed()) + ',' + body + "}\n";
    // Line by line to the file, each one checked: a log that lost a line says so at the end.
    errno = 0;
    if (std::fputs(text.c_str(), s.file) < 0 || std::fflush(s.file) != 0)
        failLocked(s, errno);
}
} // namespace

bool setFile(const QString &path, QString *error) { return open(path, false, error); }

bool setFileForNextOperation(const QString &path, QString *error) { return open(path, true, error); }

QString file()
{
    QMutexLocker lock(&state().mutex);
    return state().path;
}

void operationEnded()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.nextOnly)
        closeLocked(s);
}

bool takeFailure(QString *error)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.failedPath.isEmpty())
        return false;
    // Worded here, on the caller's thread, in the texts of the moment.
    if (error)
        *error = files::FileError{s.failedPath, files::Step::Write, s.failedCode, native::errorText(s.failedCode)}.text();
    s.failedPath.clear();
    s.failedCode = 0;
    return true;
}

bool active()
{
    QMutexLocker lock(&state().mutex);
    return state().file != nullptr;
}

void transfer(const char *dir, int ep, int len, int result, const uint8_t *bytes)
{
    // Checked before the hex is built, so a closed log costs no formatting. line checks again
    // under the lock.
    if (!active())
        return;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Only bytes actually moved are written. A negative result or null bytes give empty hex;
    // result 2 with bytes 0x0A, 0xFF gives "0aff".
    const int moved = result > 0 && bytes ? result : 0;
    hex.reserve(static_cast<size_t>(moved) * 2);
    for (int i = 0; i < moved; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
    }
    line("\"dir\":\"" + std::string(dir) + "\",\"ep\":" + std::to_string(ep) + ",\"len\":" + std::to_string(len) +
         ",\"result\":" + std::to_string(result) + ",\"hex\":\"" + hex + '"');
}

void event(const char *name, int result, const QString &detail)
{
    if (!active())
        return;
    std::string body = "\"event\":\"" + std::string(name) + "\",\"result\":" + std::to_string(result);
    if (!detail.isEmpty())
        body += ",\"detail\":" + quoted(detail);
    line(body);
}

} // namespace skeram::protocollog
