#include "config/MaterialEntry.h"

#include "config/EntryLayout.h"
#include "config/NameSlot.h"
#include "device/Protocol.h"

#include <cmath>
#include <cstring>

namespace skeram {

static_assert(entry::kMaterialSize == proto::kMaterialEntrySize);
static_assert(entry::kMaterialMarker == proto::markerOffset(entry::kMaterialSize));
static_assert(entry::kMaterialCrc == proto::crcOffset(entry::kMaterialSize));

namespace {
constexpr double kLow = 3.4E-37;
constexpr double kHigh = 3.4E+38;

float loadFloat(const uint8_t *p)
{
    const uint32_t bits = proto::readU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void storeFloat(uint8_t *p, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    proto::writeU32(p, bits);
}
} // namespace

bool CoefficientInRange(double value, float *stored)
{
    const double m = std::fabs(value); // NaN fails both comparisons below
    if (!(value == 0.0 || (m > kLow && m < kHigh)))
        return false;
    *stored = static_cast<float>(value);
    return true;
}

Material ReadMaterial(const uint8_t *e, int lang)
{
    Material m;
    m.name = DevName2Str(e + entry::slotOffset(lang));
    for (size_t c = 0; c < 4; ++c)
        m.a[c] = loadFloat(e + entry::kCoefficient[c]);
    return m;
}

std::vector<Material> ReadMaterials(const uint8_t *block, int lang)
{
    std::vector<Material> list;
    for (size_t i = 0; i < proto::kMaterialCount; ++i)
        list.push_back(ReadMaterial(block + i * entry::kMaterialSize, lang));
    return list;
}

MaterialsBuild BuildMaterialsBlock(uint8_t *block, const std::vector<Material> &materials, int lang)
{
    static const Material kEmpty;
    for (size_t i = 0; i < proto::kMaterialCount; ++i) {
        uint8_t *e = block + i * entry::kMaterialSize;
        const Material &m = i < materials.size() ? materials[i] : kEmpty;
        Str2DevName(m.name, e + entry::slotOffset(lang));
        for (size_t c = 0; c < 4; ++c) {
            float f = 0;
            if (!CoefficientInRange(m.a[c], &f))
                return {static_cast<int>(c) + 1, static_cast<int>(i)};
            storeFloat(e + entry::kCoefficient[c], f);
        }
        proto::RenewCrc(e, entry::kMaterialSize);
    }
    return {};
}

} // namespace skeram
