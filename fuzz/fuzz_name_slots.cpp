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
    const auto objectsView = fuzz::view<proto::kObjectsBlockSize>(objects);
    (void)UnsoundObjectEntries(objectsView);
    const QStringList names = ReadObjectNames(objectsView, lang);
    if (names.size() != qsizetype(proto::kObjectCount))
        fail("not 29 object names");
    auto rebuilt = std::make_unique<uint8_t[]>(proto::kObjectsBlockSize);
    std::memcpy(rebuilt.get(), objects.get(), proto::kObjectsBlockSize);
    const auto rebuiltView = fuzz::view<proto::kObjectsBlockSize>(rebuilt);
    BuildObjectsBlock(rebuiltView, names, lang);
    // A byte the code page leaves undefined reads as U+FFFD, which has no byte to go back as.
    const QStringList back = ReadObjectNames(rebuiltView, lang);
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!names[i].contains(kUndefined) && back[i] != names[i])
            fail("an object name changed on the way back into the block");
    if (!UnsoundObjectEntries(rebuiltView).empty() && UnsoundObjectEntries(objectsView).empty())
        fail("a sound objects block was built unsound");

    const auto materials = in.block(proto::kMaterialsBlockSize);
    for (size_t i = 0; i < proto::kMaterialCount; ++i)
        (void)proto::BlockIsSound(materials.get() + i * proto::kMaterialEntrySize, proto::kMaterialEntrySize);
    const std::vector<Material> list = ReadMaterials(fuzz::view<proto::kMaterialsBlockSize>(materials), lang);
    if (list.size() != proto::kMaterialCount)
        fail("not 25 materials");
    auto built = std::make_unique<uint8_t[]>(proto::kMaterialsBlockSize);
    std::memcpy(built.get(), materials.get(), proto::kMaterialsBlockSize);
    const auto builtView = fuzz::view<proto::kMaterialsBlockSize>(built);
    const MaterialsBuild b = BuildMaterialsBlock(builtView, list, lang);
    if (b.ok()) {
        const std::vector<Material> again = ReadMaterials(builtView, lang);
        for (size_t i = 0; i < list.size(); ++i)
            if (again[i].a != list[i].a || (!list[i].name.contains(kUndefined) && again[i].name != list[i].name))
                fail("a material changed on the way back into the block");
    }
    return 0;
}
