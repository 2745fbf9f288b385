#pragma once
// The objects block: 29 object entries of 36 bytes back to back (layout in wire/EntryLayout.h).
// Reading takes the name slot of the interface language; building replaces that slot and the
// checksum of every entry and leaves the other slot, bytes 30-31 and the end marker as read.

#include "wire/EntryLayout.h"

#include <QStringList>
#include <cstdint>
#include <vector>

namespace skeram {

// The 29 names of the slot of lang (0 Russian, 1 English), entry 1 first.
QStringList ReadObjectNames(entry::ObjectsBlock block, int lang);

// Stores names[i] in entry i's slot of lang and renews its checksum, for all 29 entries. Entries
// past the last name get an empty name; names past the 29th are not used.
void BuildObjectsBlock(std::span<uint8_t, proto::kObjectsBlockSize> block, const QStringList &names, int lang);

// Entries (0-based) whose checksum or end marker is wrong.
std::vector<int> UnsoundObjectEntries(entry::ObjectsBlock block);

} // namespace skeram
