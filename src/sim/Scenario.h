#pragma once
// What the simulated instrument holds and how it misbehaves: read from the JSON file named by
// SKERA_SIM_SCENARIO, or the built-in demo instrument when no file is named.

#include "sim/RecordBuilder.h"
#include "sim/Replay.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace skeram::sim {

// The exchange a fault hits. For indexed requests a fault's index is the record, entry or block
// number; for the others it counts occurrences (0 = the first time).
enum class FaultAt { Version, Param, Record, Objects, MaterialRead, MaterialWrite, ObjectsWrite, Screen, Clock };

enum class FaultKind {
    BadCrc,    // the block's checksum is wrong
    BadMarker, // the end marker is wrong, the checksum right over it
    Length,    // the length word says `length` and that many bytes follow
    Fail,      // the transfer fails once with -EIO
    Timeout,   // the transfer waits its time-out and fails once with -ETIMEDOUT
    Unplug,    // the instrument leaves the bus until the next scan
    Denied,    // the transfer fails once with -EACCES, as for a user without access
};

struct Fault {
    FaultAt at = FaultAt::Version;
    int index = 0;
    FaultKind kind = FaultKind::Fail;
    int length = 0; // Length only
    int entry = 0;  // BadCrc / BadMarker on the objects block: which of the 29 entries
};

struct ExtraDevice {
    uint16_t vendor = 0;
    uint16_t product = 0;
};

struct Scenario {
    QByteArray version;                // version text as sent
    int absentScans = 0;               // scans before the instrument shows up
    bool neverPresent = false;         // a scenario that could not be read: no instrument at all
    std::vector<QByteArray> records;   // 372-byte records, served by request index
    QByteArray recordMap;              // 40 bytes
    QByteArray objects;                // 1044-byte objects block
    std::vector<QByteArray> materials; // 25 entries of 52 bytes
    QByteArray screenStream;           // 21 × 2000 picture bytes
    std::vector<ExtraDevice> extraDevices;
    std::vector<Fault> faults;
    bool denied = false;                  // the user may not use it: claim and transfers fail with -EACCES
    // "replay": a protocol log file (path as given, relative to the current folder) whose answers
    // the instrument plays back instead of its own contents.
    std::optional<std::vector<LoggedTransfer>> replay;
};

// Parses a scenario; keys left out take the demo instrument's contents, except the archive,
// which is empty unless "records", "random_records" or "raw_records" fill it.
std::optional<Scenario> parseScenario(const QByteArray &json, QString *error);

// The instrument that answers when no scenario file is named: 320 varied records.
Scenario demoScenario();

// SKERA_SIM_SCENARIO, or the demo. A file that cannot be read or parsed gives an instrument that
// never appears on the bus, with the reason on stderr, so that a test notices.
Scenario scenarioFromEnvironment();

// Building blocks of the demo, also used for keys a scenario leaves out.
std::vector<std::pair<QString, QString>> demoObjectNames(); // 29 (Russian, English)
std::vector<MaterialFields> demoMaterials();                // 25
std::vector<uint16_t> demoPicture();                        // colour bars over a gradient
std::vector<uint16_t> gradientPicture();
// Deterministic varied records: dates rising through 2024-2025, 5-70 MPa, class scales 0 and 1,
// 5-15 impacts with a few marked, names taken from the given lists.
std::vector<RecordFields> randomRecords(int count, uint64_t seed,
                                        const std::vector<std::pair<QString, QString>> &objects,
                                        const std::vector<MaterialFields> &materials);

// Whole blocks from name lists (short lists leave the remaining entries with empty names).
QByteArray objectsBlock(const std::vector<std::pair<QString, QString>> &names);
std::vector<QByteArray> materialEntries(const std::vector<MaterialFields> &materials);

} // namespace skeram::sim
