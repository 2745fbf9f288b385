#pragma once
// The simulator's record of what crossed the wire, one JSON object per line, appended to the file
// named by SKERA_SIM_LOG and flushed line by line so that a test can read it while the program runs:
//   {"t":12,"dev":"002","dir":"out","ep":1,"len":2,"result":2,"hex":"01fe"}
//   {"t":13,"dev":"002","event":"open","result":0}
// "t" counts milliseconds since the library was loaded; "hex" holds the bytes actually moved.

#include <QString>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>

namespace skeram::sim {

class SimLog {
public:
    explicit SimLog(const QString &path); // an empty path logs nothing
    ~SimLog();
    SimLog(const SimLog &) = delete;
    SimLog &operator=(const SimLog &) = delete;

    // dir "out" or "in"; `moved` bytes of `bytes` went through (0 when the transfer failed).
    void transfer(const QString &dev, const char *dir, int ep, int len, int result, const uint8_t *bytes, int moved);
    // Control events: "open", "close", "set_configuration", "claim_interface", "stub" (with the
    // function's name), "ignored" (a write the instrument did not take, with the reason).
    void event(const QString &dev, const char *name, int result, std::optional<int> value = {},
               const char *detail = nullptr);

private:
    void line(const QString &dev, const std::string &body);

    std::mutex mutex_;
    FILE *file_ = nullptr;
};

} // namespace skeram::sim
