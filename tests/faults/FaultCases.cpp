/*
 * Builds the fault matrix that FaultMatrixTest runs, one Case per operation, injection site and
 * fault kind. faultCases walks each operation's sites from sitesOf and adds the data faults where
 * the step reads a reply, plus the four transfer faults everywhere. The local add lambda fills in
 * what a case expects: outcomeOf decides the Outcome from fault and step, Unsound and Closed set
 * one checksum message, and the name joins opName, the site suffix and faultName. The objects
 * block is handled apart, with per-entry spoils and cuts whose checksum counts are set after add.
 */
#include "FaultCases.h"

#include "wire/Protocol.h"

#include <cstring>

namespace skeram::test {

namespace {

// at is the simulator's step, index the record, entry or block number, and name the suffix that
// goes into the case name.
struct Site {
    const char *at;
    int index;
    const char *name;
};

// C strings are compared by content, since equal literals need not share an address.
bool is(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// Steps the worker tries again until they succeed.
bool retriedStep(const char *at)
{
    return is(at, "version") || is(at, "param") || is(at, "objects") || is(at, "objects_write") || is(at, "clock");
}

// Write steps get only transfer faults; data faults are added only where a reply block is read.
bool writeStep(const char *at) { return is(at, "objects_write") || is(at, "material_write") || is(at, "clock"); }

// Maps a fault at a step to what the program must do. For example Timeout at "record" is not
// retried and not a material write, so Lost; Unplug at "param" is retried, so Reconnected.
Outcome outcomeOf(Fault f, const char *at)
{
    switch (f) {
    case Fault::Absent:
    case Fault::LongLength: // the reply is cut to the block; the surplus is never read
        return Outcome::Done;
    case Fault::BadCrc:
    case Fault::BadMarker:
    case Fault::ShortLength:
        if (is(at, "version")) // the version text is not checked
            return Outcome::Done;
        if (is(at, "param"))
            return Outcome::Closed;
        if (is(at, "objects")) // one message per unsound entry; the list is still shown
            return Outcome::Done;
        // Any other step, for example BadCrc at "screen" or "record", ends the operation as
        // Unsound.
        return Outcome::Unsound;
    case Fault::Fail:
    case Fault::Timeout:
    case Fault::Denied:
        if (retriedStep(at))
            return Outcome::Retried;
        // A failed material write skips that entry only; any other unretried step loses the
        // operation.
        return is(at, "material_write") ? Outcome::EntrySkipped : Outcome::Lost;
    case Fault::Unplug:
        if (retriedStep(at))
            return Outcome::Reconnected;
        return is(at, "material_write") ? Outcome::WriteStopped : Outcome::Lost;
    }
    // Reached only for a value outside the enum.
    return Outcome::Done;
}

const char *opName(Op op)
{
    switch (op) {
    case Op::Download: return "Download";
    case Op::ObjectsRead: return "ObjectsRead";
    case Op::ObjectsWrite: return "ObjectsWrite";
    case Op::MaterialsRead: return "MaterialsRead";
    case Op::MaterialsWrite: return "MaterialsWrite";
    case Op::Screen: return "Screen";
    case Op::Clock: return "Clock";
    }
    return "";
}

const char *faultName(Fault f)
{
    switch (f) {
    case Fault::Absent: return "Absent";
    case Fault::BadCrc: return "BadCrc";
    case Fault::BadMarker: return "BadMarker";
    case Fault::ShortLength: return "ShortLength";
    case Fault::LongLength: return "LongLength";
    case Fault::Fail: return "Fail";
    case Fault::Timeout: return "Timeout";
    case Fault::Unplug: return "Unplug";
    case Fault::Denied: return "Denied";
    }
    return "";
}

// A short reply of each block: a part of it arrives, the rest of the block is missing.
int shortLength(const char *at)
{
    if (is(at, "version"))
        return 3;
    if (is(at, "material_read"))
        return 20;
    if (is(at, "screen"))
        return 1000;
    return 100; // parameter block, record
}

std::vector<Site> sitesOf(Op op)
{
    switch (op) {
    case Op::Download:
        // With kRecords 3 the record sites are indices 0, 1 and 2: first, middle and last.
        return {{"version", 0, "Version"}, {"param", 0, "Param"}, {"record", 0, "Record0"},
                {"record", kRecords / 2, "Record1"}, {"record", kRecords - 1, "Record2"}};
    case Op::ObjectsRead: return {{"objects", 0, "Block"}};
    case Op::ObjectsWrite: return {{"objects_write", 0, "Block"}};
    case Op::MaterialsRead: return {{"material_read", 0, "Entry0"}, {"material_read", 12, "Entry12"}, {"material_read", 24, "Entry24"}};
    case Op::MaterialsWrite: return {{"material_write", 0, "Entry0"}, {"material_write", 12, "Entry12"}, {"material_write", 24, "Entry24"}};
    case Op::Screen: return {{"screen", 0, "Block0"}, {"screen", 10, "Block10"}, {"screen", 20, "Block20"}};
    case Op::Clock: return {{"clock", 0, "Payload"}};
    }
    return {};
}

} // namespace

std::vector<Case> faultCases()
{
    std::vector<Case> out;
    auto add = [&out](Case c, const std::string &where) {
        // An Absent case has no step, so it always expects Done.
        c.outcome = c.at ? outcomeOf(c.fault, c.at) : Outcome::Done;
        if (c.outcome == Outcome::Unsound || c.outcome == Outcome::Closed)
            c.checksumMessages = 1;
        // For example Download with site Record1 and Timeout gives "Download_Record1_Timeout".
        c.name = std::string(opName(c.op)) + '_' + where + '_' + faultName(c.fault);
        out.push_back(c);
    };
    constexpr Fault kData[] = {Fault::BadCrc, Fault::BadMarker, Fault::ShortLength, Fault::LongLength};
    constexpr Fault kTransfer[] = {Fault::Fail, Fault::Timeout, Fault::Unplug, Fault::Denied};
    const Op ops[] = {Op::Download, Op::ObjectsRead, Op::ObjectsWrite, Op::MaterialsRead, Op::MaterialsWrite, Op::Screen, Op::Clock};

    for (Op op : ops) {
        // Absent is added once per operation, under the suffix "Connecting", before any site.
        add({op, Fault::Absent}, "Connecting");
        for (const Site &s : sitesOf(op)) {
            if (is(s.at, "objects")) {
                // One block of 29 entries: spoil the first, a middle and the last entry, and cut
                // the reply inside each of them.
                const int entries[] = {0, int(proto::kObjectCount) / 2, int(proto::kObjectCount) - 1};
                for (Fault f : {Fault::BadCrc, Fault::BadMarker})
                    for (int e : entries) {
                        Case c{op, f, s.at, s.index};
                        c.entry = e;
                        add(c, "Entry" + std::to_string(e));
                        // outcomeOf gives Done for "objects", so add leaves no checksum message;
                        // the single message for the spoiled entry is set here.
                        out.back().checksumMessages = 1;
                    }
                for (int e : entries) {
                    Case c{op, Fault::ShortLength, s.at, s.index};
                    c.length = e * int(proto::kObjectEntrySize) + 20; // inside entry e
                    add(c, "Cut" + std::to_string(c.length));
                    // The cut spoils entry e and all later ones: 29 messages at e = 0, one at e =
                    // 28.
                    out.back().checksumMessages = int(proto::kObjectCount) - e; // entry e and all after it
                }
                Case c{op, Fault::LongLength, s.at, s.index};
                c.length = 5000;
                add(c, s.name);
            } else if (!writeStep(s.at)) {
                for (Fault f : kData) {
                    if (is(s.at, "version") && (f == Fault::BadCrc || f == Fault::BadMarker))
                        continue; // the version text has neither
                    Case c{op, f, s.at, s.index};
                    if (f == Fault::ShortLength)
                        c.length = shortLength(s.at);
                    if (f == Fault::LongLength)
                        c.length = 5000;
                    add(c, s.name);
                }
            }
            // All four transfer faults are added at every site, write steps included.
            for (Fault f : kTransfer)
                add({op, f, s.at, s.index}, s.name);
        }
    }
    return out;
}

} // namespace skeram::test
