/*
 * Converts between the instrument's materials block and Material values. ReadMaterials cuts the
 * block into proto::kMaterialCount entries, and ReadMaterial takes from each the name slot of lang
 * and the four coefficients at entry::kCoefficient. BuildMaterialsBlock writes the same places
 * back, passes each coefficient through CoefficientInRange and renews each entry's checksum.
 */
#include "config/MaterialEntry.h"

#include "config/NameSlot.h"
#include "wire/EntryLayout.h"
#include "wire/Protocol.h"

#include <cmath>
#include <cstring>

namespace skeram {

namespace {
constexpr double kLow = 3.4E-37;
constexpr double kHigh = 3.4E+38;
} // namespace

bool CoefficientInRange(double value, float *stored)
{
    const double m = std::fabs(value); // NaN fails both comparisons below
    // -0.0 equals 0.0 and passes; 1E-40 is neither 0 nor above kLow, so it is refused.
    if (!(value == 0.0 || (m > kLow && m < kHigh)))
        return false;
    *stored = static_cast<float>(value);
    return true;
}

Material ReadMaterial(entry::MaterialEntry e, int lang)
{
    Material m;
    m.name = DevName2Str(e.data() + entry::slotOffset(lang));
    for (size_t c = 0; c < 4; ++c)
        m.a[c] = proto::readF32(e.data() + entry::kCoefficient[c]);
    return m;
}

std::vector<Material> ReadMaterials(entry::MaterialsBlock block, int lang)
{
    std::vector<Material> list;
    for (size_t i = 0; i < proto::kMaterialCount; ++i)
        list.push_back(ReadMaterial(block.subspan(i * proto::kMaterialEntrySize).first<proto::kMaterialEntrySize>(), lang));
    return list;
}

MaterialsBuild BuildMaterialsBlock(std::span<uint8_t, proto::kMaterialsBlockSize> block, const std::vector<Material> &materials,
                                   int lang)
{
    // Entries past the given materials are written from this default: an empty name and zero
    // coefficients.
    static const Material kEmpty;
    for (size_t i = 0; i < proto::kMaterialCount; ++i) {
        uint8_t *e = block.data() + i * proto::kMaterialEntrySize;
        const Material &m = i < materials.size() ? materials[i] : kEmpty;
        Str2DevName(m.name, e + entry::slotOffset(lang));
        for (size_t c = 0; c < 4; ++c) {
            float f = 0;
            if (!CoefficientInRange(m.a[c], &f))
                return {static_cast<int>(c) + 1, static_cast<int>(i)};
            proto::writeF32(e + entry::kCoefficient[c], f);
        }
        proto::RenewCrc(e, proto::kMaterialEntrySize);
    }
    return {};
}

} // namespace skeram
