/*
 * Walks the objects block one entry at a time, at kObjectEntrySize strides. Names are read from
 * and written to only the slot at slotOffset(lang).
 */
#include "config/ObjectsBlock.h"

#include "config/NameSlot.h"
#include "wire/EntryLayout.h"
#include "wire/Protocol.h"

namespace skeram {

QStringList ReadObjectNames(entry::ObjectsBlock block, int lang)
{
    QStringList names;
    for (size_t i = 0; i < proto::kObjectCount; ++i)
        names << DevName2Str(block.data() + i * proto::kObjectEntrySize + entry::slotOffset(lang));
    return names;
}

void BuildObjectsBlock(std::span<uint8_t, proto::kObjectsBlockSize> block, const QStringList &names, int lang)
{
    for (size_t i = 0; i < proto::kObjectCount; ++i) {
        uint8_t *e = block.data() + i * proto::kObjectEntrySize;
        // A missing name becomes an empty QString, which is stored with length 0.
        const QString name = i < static_cast<size_t>(names.size()) ? names[static_cast<qsizetype>(i)] : QString();
        Str2DevName(name, e + entry::slotOffset(lang));
        // The checksum is renewed after the slot is written, so it covers the new name.
        proto::RenewCrc(e, proto::kObjectEntrySize);
    }
}

std::vector<int> UnsoundObjectEntries(entry::ObjectsBlock block)
{
    std::vector<int> bad;
    for (size_t i = 0; i < proto::kObjectCount; ++i)
        if (!proto::BlockIsSound(block.subspan(i * proto::kObjectEntrySize, proto::kObjectEntrySize)))
            bad.push_back(static_cast<int>(i));
    return bad;
}

} // namespace skeram
