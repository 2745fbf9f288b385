#pragma once
// Column titles of the archive table from the main window's texts; they head the grid, the
// export and the report.

namespace skeram {

class ArchiveTable;
struct TMes;

// N, DateTime, Reliability (strength + ", " + unit of dimension), Class, NumberImp., Object,
// N_Object, Material; Impacts and MPa keep their field names.
void applyArchiveTitles(ArchiveTable &table, const TMes &mes, int dimension);

} // namespace skeram
