/*
 * Sorts and filters the archive table for the grid without reordering the table itself. A row
 * stays when its lowered search text holds the lowered text of the search panel. Sorting asks the
 * table to compare two source rows, keeps the rows the table marks as last below the others in
 * both directions, and breaks ties by source order. Dynamic sorting and filtering are on, so
 * changes in the table reorder and refilter the grid. orderedRows gives the same order as a list
 * of source rows.
 */
#include "archive/ArchiveProxy.h"

#include "archive/ArchiveTable.h"

#include <algorithm>
#include <numeric>

namespace skeram {

ArchiveProxy::ArchiveProxy(ArchiveTable *table, QObject *parent) : QSortFilterProxyModel(parent), table_(table)
{
    setSourceModel(table);
    setDynamicSortFilter(true);
}

void ArchiveProxy::setSearchText(const QString &text)
{
    // Lowered once here to match the lowered row texts; the same text in another case refilters
    // nothing.
    const QString lowered = text.toLower();
    if (lowered == search_)
        return;
    search_ = lowered;
    invalidateRowsFilter();
}

bool ArchiveProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftLast = table_->sortsLast(left.row(), left.column());
    // A bottom row against an ordinary one: ascending answers that the bottom row is not less, and
    // for a descending sort the answer is inverted so it still ends below.
    if (leftLast != table_->sortsLast(right.row(), left.column())) {
        // Below the others either way; a descending sort asks lessThan(right, left).
        return sortOrder() == Qt::AscendingOrder ? !leftLast : leftLast;
    }
    const int c = table_->compare(left.row(), right.row(), left.column());
    // Ties go to the lower source row, so the order is total.
    return c != 0 ? c < 0 : left.row() < right.row();
}

bool ArchiveProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // An empty search keeps every row.
    return search_.isEmpty() || table_->searchText(sourceRow).contains(search_);
}

std::vector<int> ArchiveProxy::orderedRows(bool onlyShown) const
{
    std::vector<int> rows;
    // Shown rows are read off the proxy in its order and mapped back to source rows.
    if (onlyShown) {
        rows.reserve(static_cast<size_t>(rowCount()));
        for (int r = 0; r < rowCount(); ++r)
            rows.push_back(mapToSource(index(r, 0)).row());
        return rows;
    }
    // Otherwise every table row, filtered out or not, is ordered by the proxy's rules, or left in
    // arrival order when no column is sorted (sortColumn -1).
    rows.resize(static_cast<size_t>(table_->size()));
    std::iota(rows.begin(), rows.end(), 0);
    const int column = sortColumn();
    if (column >= 0) {
        const bool desc = sortOrder() == Qt::DescendingOrder;
        // stable_sort keeps arrival order among equal rows; bottom rows go after the others
        // whichever the direction.
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const bool aLast = table_->sortsLast(a, column);
            if (aLast != table_->sortsLast(b, column))
                return !aLast;
            const int c = table_->compare(a, b, column);
            return desc ? c > 0 : c < 0;
        });
    }
    return rows;
}

} // namespace skeram
