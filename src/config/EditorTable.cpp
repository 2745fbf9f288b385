/*
 * Holds the rows of a configuration editor as a Qt table model. fields_ describes the columns,
 * name first, and each Row keeps a name and one optional double per remaining column, so model
 * column c maps to a[c - 1]. data gives coefficients as formatted text for display and editing and
 * as raw doubles under SortRole, while setData checks names with checkName and texts with
 * parseCoefficient before storing. sort moves the rows themselves and remaps persistent indexes.
 * The row order is therefore what name and coefficient later read, and appendRow and clear serve
 * whole-table loading.
 */
#include "config/EditorTable.h"

#include "config/Coefficient.h"
#include "config/NameSlot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skeram {

EditorTable::EditorTable(std::vector<Field> fields, QObject *parent) : QAbstractTableModel(parent), fields_(std::move(fields))
{
}

void EditorTable::setTitle(int column, const QString &title)
{
    // An unchanged title emits nothing; a changed one refreshes only its own header section.
    if (column < 0 || column >= columnCount() || fields_[static_cast<size_t>(column)].title == title)
        return;
    fields_[static_cast<size_t>(column)].title = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

int EditorTable::rowCount(const QModelIndex &parent) const
{
    // A valid parent would mean a child of a cell, and a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int EditorTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant EditorTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Row &r = rows_[static_cast<size_t>(index.row())];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (c == 0)
            return r.name;
        // An unset coefficient shows as an empty string, while coefficient() reads it as 0.
        return r.a[static_cast<size_t>(c - 1)] ? formatCoefficient(*r.a[static_cast<size_t>(c - 1)]) : QString();
    case SortRole:
        if (c == 0)
            return r.name;
        // An unset coefficient gives a null QVariant under SortRole.
        return r.a[static_cast<size_t>(c - 1)] ? QVariant(*r.a[static_cast<size_t>(c - 1)]) : QVariant();
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    default: return {};
    }
}

bool EditorTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return false;
    Row &r = rows_[static_cast<size_t>(index.row())];
    const int c = index.column();
    if (c == 0) {
        const QString text = value.toString();
        if (!checkName(text).ok())
            return false;
        r.name = text;
    } else {
        std::optional<double> v;
        // Numbers given as double, float or int are stored as they are, without parsing;
        // everything else is read as text.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float || value.typeId() == QMetaType::Int) {
            v = value.toDouble();
        } else {
            const QString text = value.toString().trimmed();
            // A blank text leaves v unset, so the field is emptied rather than refused.
            if (!text.isEmpty()) {
                v = parseCoefficient(text);
                // An unparsable text leaves the cell unchanged and makes setData return false.
                if (!v)
                    return false;
            }
        }
        r.a[static_cast<size_t>(c - 1)] = v;
    }
    // Every role derived from the cell is announced, so both the shown text and sorting refresh.
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, SortRole});
    return true;
}

Qt::ItemFlags EditorTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell, name or coefficient, can be selected and edited.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant EditorTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return fields_[static_cast<size_t>(section)].title;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (role == Qt::InitialSortOrderRole) // the first click sorts up, whatever the style
            return QVariant::fromValue(Qt::AscendingOrder);
        return {};
    }
    // The vertical header numbers rows from 1.
    if (role == Qt::DisplayRole)
        return section + 1;
    return {};
}

bool EditorTable::insertRows(int row, int count, const QModelIndex &parent)
{
    // row may equal rowCount, which appends.
    if (parent.isValid() || row < 0 || row > rowCount() || count <= 0)
        return false;
    beginInsertRows({}, row, row + count - 1);
    Row empty;
    // New rows have no name and every coefficient unset, with one slot per coefficient column so
    // a[c - 1] is always in range.
    empty.a.resize(static_cast<size_t>(coefficientColumns()));
    rows_.insert(rows_.begin() + row, static_cast<size_t>(count), empty);
    endInsertRows();
    return true;
}

bool EditorTable::removeRows(int row, int count, const QModelIndex &parent)
{
    // The whole span must lie inside the table: removing 2 rows at row 4 of 5 fails and removes
    // nothing.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    return true;
}

void EditorTable::sort(int column, Qt::SortOrder order)
{
    // A table of fewer than two rows is already in order.
    if (column < 0 || column >= columnCount() || rows_.size() < 2)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the view's current cell and selection, are taken before the rows
    // move and remapped after, so they follow their rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> perm(rows_.size());
    for (size_t i = 0; i < perm.size(); ++i)
        perm[i] = static_cast<int>(i);
    // Empty coefficients sort as the 0 they are written as; a NaN from the instrument goes first.
    auto key = [](const std::optional<double> &v) {
        const double d = v.value_or(0.0);
        return std::isnan(d) ? -std::numeric_limits<double>::infinity() : d;
    };
    auto less = [&](int x, int y) {
        const Row &a = rows_[static_cast<size_t>(x)];
        const Row &b = rows_[static_cast<size_t>(y)];
        if (column == 0)
            return a.name.localeAwareCompare(b.name) < 0;
        return key(a.a[static_cast<size_t>(column - 1)]) < key(b.a[static_cast<size_t>(column - 1)]);
    };
    // Descending swaps the arguments rather than negating the result, so equal keys stay equal and
    // stable_sort keeps their order in both directions.
    std::stable_sort(perm.begin(), perm.end(), [&](int x, int y) { return order == Qt::AscendingOrder ? less(x, y) : less(y, x); });
    std::vector<Row> sorted;
    sorted.reserve(rows_.size());
    std::vector<int> newPlace(rows_.size());
    for (size_t i = 0; i < perm.size(); ++i) {
        sorted.push_back(std::move(rows_[static_cast<size_t>(perm[i])]));
        // newPlace maps each old row to its new one: perm = [2, 0, 1] moves old row 2 to row 0,
        // giving newPlace = [1, 2, 0].
        newPlace[static_cast<size_t>(perm[i])] = static_cast<int>(i);
    }
    rows_ = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after << index(newPlace[static_cast<size_t>(i.row())], i.column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void EditorTable::clear()
{
    // An empty table emits no reset.
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void EditorTable::appendRow(const QString &name, const std::vector<double> &coefficients)
{
    const int at = rowCount();
    beginInsertRows({}, at, at);
    Row r;
    r.name = name;
    r.a.resize(static_cast<size_t>(coefficientColumns()));
    // Coefficients beyond the columns are dropped and missing ones stay unset: two values into
    // four columns fill a0 and a1 only.
    for (size_t i = 0; i < r.a.size() && i < coefficients.size(); ++i)
        r.a[i] = coefficients[i];
    rows_.push_back(std::move(r));
    endInsertRows();
}

QString EditorTable::name(int row) const
{
    return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].name : QString();
}

double EditorTable::coefficient(int row, int which) const
{
    // Rows or coefficients out of range read as 0, as an unset field does.
    if (row < 0 || row >= rowCount() || which < 0 || which >= coefficientColumns())
        return 0.0;
    return rows_[static_cast<size_t>(row)].a[static_cast<size_t>(which)].value_or(0.0);
}

void EditorTable::clearCell(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return;
    Row &r = rows_[static_cast<size_t>(index.row())];
    // Column 0 empties the name; any other column unsets its coefficient.
    if (index.column() == 0)
        r.name.clear();
    else
        r.a[static_cast<size_t>(index.column() - 1)].reset();
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, SortRole});
}

} // namespace skeram
