#pragma once
// The ten fields of an archive row, written once: their order, names, types and sizes, and the
// member of ArchiveRow each one lives in. The table, both file forms and the writers walk this
// table instead of naming the fields one by one. Impacts and MPa stay last because the export
// and the report walk the fields by position and leave the last two out.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace skeram {

enum ArchiveField : int {
    F_N = 0,
    F_DateTime,
    F_Reliability,
    F_Class,
    F_NumberImp,
    F_Object,
    F_N_Object,
    F_Material,
    F_Impacts,
    F_MPa,
    ArchiveFieldCount
};

enum class FieldType : quint8 { Integer, DateTime, Float, String, Blob };

struct FieldDef {
    const char *name;
    FieldType type;
    int size; // characters for text fields, declared size for the blob, 0 otherwise
};

// Number of fields the grid, the export and the report show: all but Impacts and MPa.
inline constexpr int kVisibleFieldCount = ArchiveFieldCount - 2;
inline constexpr int kTextFieldSize = 15;
inline constexpr int kImpactsSize = 300;

struct ArchiveRow {
    qint32 n = 0;
    // Wall-clock time of the instrument. Held as UTC so that no daylight-saving gap or overlap
    // of the computer's zone can move or merge measurements; shown and stored without a zone.
    QDateTime dateTime;
    double reliability = 0.0; // strength in the current display unit, one decimal
    QString cls;              // strength class text
    qint32 numberImp = 0;
    QString object;
    qint32 nObject = 0;
    QString material;
    QByteArray impacts; // the measurement's impact list, 300 bytes as the instrument sent it
    double mpa = 0.0;   // strength in MPa, one decimal; source of every unit conversion
};

inline constexpr std::array<FieldDef, ArchiveFieldCount> kArchiveFields{{
    {"N", FieldType::Integer, 0},
    {"DateTime", FieldType::DateTime, 0},
    {"Reliability", FieldType::Float, 0},
    {"Class", FieldType::String, kTextFieldSize},
    {"NumberImp.", FieldType::Integer, 0},
    {"Object", FieldType::String, kTextFieldSize},
    {"N_Object", FieldType::Integer, 0},
    {"Material", FieldType::String, kTextFieldSize},
    {"Impacts", FieldType::Blob, 20},
    {"MPa", FieldType::Float, 0},
}};

// The member of each field, in the order of ArchiveField.
inline constexpr auto kArchiveMembers =
    std::make_tuple(&ArchiveRow::n, &ArchiveRow::dateTime, &ArchiveRow::reliability, &ArchiveRow::cls,
                    &ArchiveRow::numberImp, &ArchiveRow::object, &ArchiveRow::nObject, &ArchiveRow::material,
                    &ArchiveRow::impacts, &ArchiveRow::mpa);

namespace fields_detail {
template <typename T> struct MemberValue;
template <typename T> struct MemberValue<T ArchiveRow::*> {
    using type = T;
};

template <typename T> constexpr FieldType typeOf()
{
    if constexpr (std::is_same_v<T, qint32>)
        return FieldType::Integer;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return FieldType::DateTime;
    else if constexpr (std::is_same_v<T, double>)
        return FieldType::Float;
    else if constexpr (std::is_same_v<T, QString>)
        return FieldType::String;
    else {
        static_assert(std::is_same_v<T, QByteArray>, "an archive field is an integer, a date, a float, a text or a blob");
        return FieldType::Blob;
    }
}

template <std::size_t... I> constexpr bool membersMatchTypes(std::index_sequence<I...>)
{
    return ((typeOf<typename MemberValue<std::tuple_element_t<I, std::remove_cv_t<decltype(kArchiveMembers)>>>::type>() ==
             kArchiveFields[I].type) &&
            ...);
}
} // namespace fields_detail

static_assert(std::tuple_size_v<decltype(kArchiveMembers)> == ArchiveFieldCount);
static_assert(fields_detail::membersMatchTypes(std::make_index_sequence<ArchiveFieldCount>{}),
              "each field's member has the type its definition names");

// Calls f(field, member) for every field in order, member being a pointer to ArchiveRow's member;
// stops at the first call that returns false when f returns bool.
template <typename F> constexpr bool forEachArchiveField(F &&f)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        if constexpr (std::is_void_v<decltype(f(0, std::get<0>(kArchiveMembers)))>) {
            (f(static_cast<int>(I), std::get<I>(kArchiveMembers)), ...);
            return true;
        } else {
            return (static_cast<bool>(f(static_cast<int>(I), std::get<I>(kArchiveMembers))) && ...);
        }
    }(std::make_index_sequence<ArchiveFieldCount>{});
}

// f(member) for the one field given; R{} for a field out of range. Every call of f must return R.
template <typename R, typename F> R withArchiveField(int field, F &&f)
{
    R result{};
    forEachArchiveField([&](int i, auto member) {
        if (i == field)
            result = f(member);
        return i < field;
    });
    return result;
}

} // namespace skeram
