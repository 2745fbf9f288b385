#pragma once
// Helpers for tests that drive the program against the instrument simulator
// (libskeram-usb-sim.so in the build's bin/ folder).
//
// The simulator reads two environment variables each time usb_init runs (that is, each time the
// program binds the library anew):
//   SKERA_SIM_SCENARIO  JSON file with the instrument's contents and faults (none: demo instrument;
//                       unreadable or invalid: no instrument on the bus, reason on stderr)
//   SKERA_SIM_LOG       file that receives one JSON line per transfer and control event
//
// Typical use:
//   skeram::simkit::SimSession sim(QJsonObject{{"records", QJsonArray{...}}});
//   ... run the device operation against binDir() + "/" + simkit::kLibraryFile ...
//   const auto sent = simkit::sentToInstrument(sim.log());

#include "sim/RecordBuilder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace skeram::simkit {

inline constexpr char kLibraryFile[] = "libskeram-usb-sim.so";

// --- The transfer log -----------------------------------------------------------------------

struct LogEntry {
    qint64 t = 0;       // milliseconds since the library was loaded
    QString dev;        // the device's file name on bus "001"; empty when the handle was unknown
    QString dir;        // "out" or "in" for transfers, empty for events
    int ep = 0;         // endpoint as passed: 1 (out) or 130 (in)
    int len = 0;        // bytes asked for
    int result = 0;     // the call's return value (bytes moved or a negative errno)
    QByteArray bytes;   // bytes actually moved
    QString event;      // "open", "close", "set_configuration", "claim_interface", "stub", "ignored"
    std::optional<int> value; // configuration / interface number; index or length word for "ignored"
    QString detail;     // the function's name for "stub"; the reason for "ignored"

    bool isTransfer() const { return !dir.isEmpty(); }
};

// --- Scenario files -------------------------------------------------------------------------

// Writes the scenario as a JSON file (atomically). False, with the reason in *error, on failure.
bool writeScenario(const QString &path, const QJsonObject &scenario, QString *error = nullptr);

// A scratch folder holding a scenario file and a log file, with SKERA_SIM_SCENARIO and
// SKERA_SIM_LOG pointing at them for the object's lifetime (both are unset again afterwards).
// Without a scenario the variable is left unset, so the simulator plays its demo instrument.
class SimSession {
public:
    SimSession();
    explicit SimSession(const QJsonObject &scenario);
    ~SimSession();
    SimSession(const SimSession &) = delete;
    SimSession &operator=(const SimSession &) = delete;

    QString scenarioPath() const;
    QString logPath() const;
    // The log as it stands now.
    QList<LogEntry> log() const;

private:
    QTemporaryDir dir_;
};

// Reads a log file; a missing file is an empty log. A malformed line makes *error say which.
QList<LogEntry> readLog(const QString &path, QString *error = nullptr);

// The bytes of every successful write, in order: what reached the instrument.
QList<QByteArray> sentToInstrument(const QList<LogEntry> &log);

// The requests among them (code, complement and index, taken as they stand), in order.
struct SentRequest {
    uint8_t code = 0;
    int index = -1; // -1 for requests without an index
};
QList<SentRequest> requestsSent(const QList<LogEntry> &log);

// --- Sound blocks -----------------------------------------------------------------------------
// The builders the simulator itself uses, for tests that need the same bytes.

using sim::Impact;
using sim::MaterialFields;
using sim::RecordFields;

QByteArray record(const RecordFields &fields);                           // 372 bytes
QByteArray paramBlock(int recordCount);                                  // 1328 bytes, first n places set
QByteArray paramBlockWithMap(const QByteArray &recordMap);               // 1328 bytes, the given 40-byte map
QByteArray objectEntry(const QString &russian, const QString &english, int index); // 36 bytes
QByteArray objectsBlock(const std::vector<std::pair<QString, QString>> &names);   // 1044 bytes
QByteArray materialEntry(const MaterialFields &fields, int index);       // 52 bytes
// Screen block i (2004 bytes) of a picture given as 128 × 160 pixel words, row by row.
QByteArray screenBlock(const std::vector<uint16_t> &pixels, int index);
// Entries carry bytes 30-31 = 0x5A, 0xA5 + index, as the simulator's do.

// The demo instrument's lists, as the simulator has them when a scenario leaves them out.
std::vector<std::pair<QString, QString>> demoObjectNames();
std::vector<MaterialFields> demoMaterials();

// Lowercase hex, as the log and "raw_records" use it.
QString toHex(const QByteArray &bytes);

} // namespace skeram::simkit
