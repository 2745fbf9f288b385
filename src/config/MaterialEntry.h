#pragma once
// Material entries: 25 entries of 52 bytes (layout in wire/EntryLayout.h), a name per interface
// language and four single-precision coefficients a0, a1, a2, Ks. Building checks every
// coefficient against the instrument's range before it is stored.

#include "wire/EntryLayout.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace skeram {

struct Material {
    QString name;
    std::array<double, 4> a{}; // a0, a1, a2, Ks
    bool operator==(const Material &) const = default;
};

inline constexpr const char *kCoefficientNames[4] = {"a0", "a1", "a2", "Ks"};

// Succeeds, storing the value as single precision, when it is exactly 0 or lies strictly between
// -3.4E+38 and -3.4E-37 or strictly between 3.4E-37 and 3.4E+38; fails otherwise (NaN too),
// storing nothing.
bool CoefficientInRange(double value, float *stored);

// Entry -> name of the slot of lang and the four coefficients, widened to double.
Material ReadMaterial(entry::MaterialEntry entry, int lang);
std::vector<Material> ReadMaterials(entry::MaterialsBlock block, int lang);

struct MaterialsBuild {
    int rangeFlag = 0;   // 0: all in range; else 1 to 4, the coefficient (a0 … Ks) that failed
    int entry = -1;      // the entry (0-based) that failed
    bool ok() const { return rangeFlag == 0; }
};

// For entry i = 0 to 24: the name of materials[i] into the slot of lang, then a0, a1, a2, Ks
// through the range check, then the checksum. Entries past the last material get an empty name
// and zero coefficients. The first refused coefficient stops the build at once: the rest of that
// entry, its checksum and all later entries stay as they were.
MaterialsBuild BuildMaterialsBlock(std::span<uint8_t, proto::kMaterialsBlockSize> block, const std::vector<Material> &materials,
                                   int lang);

} // namespace skeram
