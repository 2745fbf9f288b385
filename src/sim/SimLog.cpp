/*
 * Writes the simulator log. transfer and event each build the body of one JSON object, and line
 * puts the milliseconds since kLoaded and the device name in front of it. line then writes and
 * flushes the text under the mutex, so lines from different threads never interleave. When no file
 * is open, because the path was empty or fopen failed, both calls return at once.
 */
#include "sim/SimLog.h"

#include <QFile>

#include <chrono>
#include <string>

namespace skeram::sim {

namespace {
// Set during static initialisation, that is, when the library is loaded.
const auto kLoaded = std::chrono::steady_clock::now();

// Quotes and backslashes get a backslash; bytes below 0x20 are dropped rather than escaped, and
// bytes from 0x80 up pass through, so UTF-8 text survives unchanged.
std::string quoted(const char *s)
{
    std::string out = "\"";
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\')
            out += '\\';
        if (static_cast<unsigned char>(*s) >= 0x20)
            out += *s;
    }
    return out + '"';
}
} // namespace

SimLog::SimLog(const QString &path)
{
    if (!path.isEmpty()) {
        // Mode "a" appends, so successive rounds add to the same file.
        file_ = std::fopen(QFile::encodeName(path).constData(), "a");
        if (!file_)
            std::fprintf(stderr, "skeram-usb-sim: cannot open the log %s\n", qPrintable(path));
    }
}

SimLog::~SimLog()
{
    if (file_)
        std::fclose(file_);
}

void SimLog::transfer(const QString &dev, const char *dir, int ep, int len, int result, const uint8_t *bytes, int moved)
{
    if (!file_)
        return;
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Each moved byte becomes two lowercase digits, high nibble first, so 0x1F gives "1f"; moved =
    // 0 gives an empty "hex".
    hex.reserve(static_cast<size_t>(moved) * 2);
    for (int i = 0; i < moved; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
    }
    line(dev, "\"dir\":" + quoted(dir) + ",\"ep\":" + std::to_string(ep) + ",\"len\":" + std::to_string(len) +
                  ",\"result\":" + std::to_string(result) + ",\"hex\":\"" + hex + '"');
}

void SimLog::event(const QString &dev, const char *name, int result, std::optional<int> value, const char *detail)
{
    if (!file_)
        return;
    std::string body = "\"event\":" + quoted(name) + ",\"result\":" + std::to_string(result);
    if (value)
        body += ",\"value\":" + std::to_string(*value);
    if (detail)
        body += ",\"detail\":" + quoted(detail);
    line(dev, body);
}

void SimLog::line(const QString &dev, const std::string &body)
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kLoaded).count();
    std::string text = "{\"t\":" + std::to_string(ms);
    if (!dev.isEmpty())
        text += ",\"dev\":" + quoted(dev.toUtf8().constData());
    text += ',' + body + "}\n";
    // Only the write and flush are locked; building the text needs no shared state.
    const std::lock_guard lock(mutex_);
    std::fputs(text.c_str(), file_);
    std::fflush(file_);
}

} // namespace skeram::sim
