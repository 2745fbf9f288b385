/*
 * Sets the archive table's column titles from the main window's texts, one DBHand entry per field,
 * with the strength title joined to the unit text picked by dimension.
 */
#include "archive/ArchiveTitles.h"

#include "archive/ArchiveTable.h"
#include "lang/TextHolders.h"

namespace skeram {

void applyArchiveTitles(ArchiveTable &table, const TMes &mes, int dimension)
{
    table.setTitle(F_N, mes.DBHand[0]);
    table.setTitle(F_DateTime, mes.DBHand[1]);
    // Only the low bit of dimension picks the unit: dimension 2 gives Dimension[0], dimension 3
    // gives Dimension[1].
    table.setTitle(F_Reliability, mes.DBHand[3] + QStringLiteral(", ") + mes.Dimension[static_cast<size_t>(dimension & 1)]);
    table.setTitle(F_Class, mes.DBHand[4]);
    table.setTitle(F_NumberImp, mes.DBHand[5]);
    table.setTitle(F_Object, mes.DBHand[6]);
    table.setTitle(F_N_Object, mes.DBHand[7]);
    table.setTitle(F_Material, mes.DBHand[8]);
}

} // namespace skeram
