#pragma once
// The archive table as the window shows it: the Russian column titles, every row in file order.
// Header only, so that the support library stays free of the archive room.

#include "archive/ArchiveTable.h"

#include <vector>

namespace skeram::test {

inline void titled(ArchiveTable &t)
{
    const char *titles[] = {"№", "Дата", "Прочность, МПа", "Класс прочности", "Кол-во ударов", "Объект", "№ Объекта", "Материал"};
    for (int c = 0; c < kVisibleFieldCount; ++c)
        t.setTitle(c, QString::fromUtf8(titles[c]));
}

// The order 0, 1, ..., n - 1.
inline std::vector<int> identity(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = i;
    return v;
}

} // namespace skeram::test
