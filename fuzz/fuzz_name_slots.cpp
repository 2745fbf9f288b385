// The instrument's name slots and lists: a slot to text, the objects block and the material
// entries read in either language, and a read list built back into a block, which must read
// back the same (a name as read always fits its slot again).

#include "FuzzInput.h"

#include "config/MaterialEntry.h"
#include "config/NameSlot.h"
#include "config/ObjectsBlock.h"
#include "wire/EntryLayout.h"
#include "wire/Protocol.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace skeram;
using fuzz::fail;

namespace {

constexpr QChar kUndefined(0xFFFD);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput in(data, size);
    const int lang = in.byte() & 1;

    const auto slot = in.block(entry::kSlotSize);
    const QString name = DevName2Str(slot.get());
    if (name.size() > qsizetype(entry::kSlotMaxChars))
        fail("a slot gave more than 13 characters");
    (void)checkName(name);

    const auto objects = in.block(proto::kObjectsBlockSize);
    (void)UnsoundObjectEntries(objects.get());
    const QStringList names = ReadObjectNames(objects.get(), lang);
    if (names.size() != qsizetype(proto::kObjectCount))
        fail("not 29 object names");
    auto rebuilt = std::make_unique<uint8_t[]>(proto::kObjectsBlockSize);
    std::memcpy(rebuilt.get(), objects.get(), proto::kObjectsBlockSize);
    BuildObjectsBlock(rebuilt.get(), names, lang);
    // A byte the code page leaves undefined reads as U+FFFD, which has no byte to go back as.
    const QStringList back = ReadObjectNames(rebuilt.get(), lang);
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!names[i].contains(kUndefined) && back[i] != names[i])
            fail("an object name changed on the way back into the block");
    if (!UnsoundObjectEntries(rebuilt.get()).empty() && UnsoundObjectEntries(objects.get()).empty())
        fail("a sound objects block was built unsound");

    const auto materials = in.block(proto::kMaterialsBlockSize);
    for (size_t i = 0; i < proto::kMaterialCount; ++i)
        (void)proto::BlockIsSound(materials.get() + i * proto::kMaterialEntrySize, proto::kMaterialEntrySize);
    const std::vector<Material> list = ReadMaterials(materials.get(), lang);
    if (list.size() != proto::kMaterialCount)
        fail("not 25 materials");
    auto built = std::make_unique<uint8_t[]>(proto::kMaterialsBlockSize);
    std::memcpy(built.get(), materials.get(), proto::kMaterialsBlockSize);
    const MaterialsBuild b = BuildMaterialsBlock(built.get(), list, lang);
    if (b.ok()) {
        const std::vector<Material> again = ReadMaterials(built.get(), lang);
        for (size_t i = 0; i < list.size(); ++i)
            if (again[i].a != list[i].a || (!list[i].name.contains(kUndefined) && again[i].name != list[i].name))
                fail("a material changed on the way back into the block");
    }
    return 0;
}
