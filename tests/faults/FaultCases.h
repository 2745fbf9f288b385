#pragma once
// The fault matrix: every device operation against every fault the instrument simulator plays,
// at the first, a middle and the last block where the fault applies to the operation, with what
// the program must then do about it.

#include <ostream>
#include <string>
#include <vector>

namespace skeram::test {

enum class Op { Download, ObjectsRead, ObjectsWrite, MaterialsRead, MaterialsWrite, Screen, Clock };

enum class Fault {
    Absent,      // the instrument is off the bus for the first scans
    BadCrc,      // a block's checksum is wrong
    BadMarker,   // a block's end marker is wrong, the checksum right over it
    ShortLength, // the length word promises fewer bytes than the block has, and that many come
    LongLength,  // more bytes than the block has
    Fail,        // a transfer fails (EIO)
    Timeout,     // a transfer waits out its time-out
    Unplug,      // the instrument leaves the bus in the middle of a transfer
    Denied,      // a transfer is refused (EACCES), as for a user without access
};

enum class Outcome {
    Done,         // the operation completes as without the fault
    Retried,      // the step is tried again on the same handle and the operation completes
    Reconnected,  // the worker looks for the instrument again, opens it anew and completes
    Unsound,      // the block check fails: checksum message, link error, the operation ends there
    Lost,         // the transfer fails: link error with its reason, the operation ends there
    Closed,       // unsound parameter block: checksum message, the window closes, nothing loaded
    EntrySkipped, // a material entry does not go; the others do; the missing one is named
    WriteStopped, // the instrument left during a material write: the entries from there on are named
};

struct Case {
    Op op;
    Fault fault;
    const char *at = nullptr; // the simulator's step ("record", "screen", …); nullptr for Absent
    int index = 0;            // record, entry or block number; the occurrence for the others
    int entry = 0;            // objects block: the entry a bad checksum or marker spoils
    int length = 0;           // the length word of ShortLength and LongLength
    Outcome outcome = Outcome::Done;
    int checksumMessages = 0; // checksum messages the worker shows
    std::string name;
};

inline constexpr int kRecords = 3; // the download's archive

// Every case, in a stable order with unique names.
std::vector<Case> faultCases();

inline std::ostream &operator<<(std::ostream &os, const Case &c) { return os << c.name; }

} // namespace skeram::test
