#pragma once
// The protocol log for support: every transfer of the device operations, one JSON object per
// line, appended and flushed line by line, in the form of the simulator's own log so that a log
// from a user's machine can be played back by the simulator ("replay" in a scenario):
//   {"t":12,"dir":"out","ep":1,"len":2,"result":2,"hex":"01fe"}
//   {"t":300,"event":"open","result":0}
// "t" counts milliseconds since the log file was named; "hex" holds the bytes actually moved
// (none for a failed transfer). Events: "load" (binding the library, its file as "detail"),
// "open" (finding and opening the instrument: 0 open, 1 not found).

#include <QString>
#include <cstdint>

namespace skeram::protocollog {

// Every operation from now on appends to path; empty: no log. False, with the reason, when the
// file cannot be opened for appending. Call while no operation runs.
bool setFile(const QString &path, QString *error = nullptr);
// The same, for the next operation only; the log is closed when it ends.
bool setFileForNextOperation(const QString &path, QString *error = nullptr);
QString file();

// Called by the operation registry when an operation has ended.
void operationEnded();

bool active();
// True, with the file and the system's reason, when a line could not be written since the file
// was named or the last call (the log is written as it goes; the first failure is kept).
bool takeFailure(QString *error = nullptr);
// dir "out" or "in"; bytes holds `result` bytes when result > 0.
void transfer(const char *dir, int ep, int len, int result, const uint8_t *bytes);
void event(const char *name, int result, const QString &detail = {});

} // namespace skeram::protocollog
