/*
 * Holds the archive rows in arrival order as a flat table model, one column per field of the
 * shared field table. Cells show text formatted by DisplayFormat under the display role and the
 * raw value under the edit role. Every row's text fields are passed through a pool, so rows with
 * equal texts share one string. The per-row search texts are built lazily and dropped by every
 * change to the rows. compare and sortsLast give the sorting rules, which the proxy uses for both
 * its own sort and orderedRows.
 */
#include "archive/ArchiveTable.h"

#include "archive/DisplayFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace skeram {

// The field table is shared by every table; a column's number is its index in it.
const std::array<FieldDef, ArchiveFieldCount> &archiveFields() { return kArchiveFields; }

// A linear, case-sensitive search over the Latin field names; -1 when no field has the name.
int archiveFieldIndex(const QString &name)
{
    const auto &defs = archiveFields();
    for (int i = 0; i < ArchiveFieldCount; ++i)
        if (name == QLatin1String(defs[static_cast<size_t>(i)].name))
            return i;
    return -1;
}

// An impossible date or time, such as February 30, gives a null QDateTime; UTC keeps the fields as
// given, with no daylight-saving gap or shift.
QDateTime makeWallClock(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// Titles start as the Latin field names until setTitle replaces them.
ArchiveTable::ArchiveTable(QObject *parent) : QAbstractTableModel(parent)
{
    for (int i = 0; i < ArchiveFieldCount; ++i)
        titles_[static_cast<size_t>(i)] = QString::fromLatin1(archiveFields()[static_cast<size_t>(i)].name);
}

// A flat table: no index has child rows, so a valid parent gets none.
int ArchiveTable::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : size(); }

int ArchiveTable::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ArchiveFieldCount; }

QVariant ArchiveTable::data(const QModelIndex &index, int role) const
{
    // A row past the end gives an empty value rather than reading outside the rows.
    if (!index.isValid() || index.row() >= size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant ArchiveTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ArchiveFieldCount) {
        if (role == Qt::DisplayRole)
            return titles_[static_cast<size_t>(section)];
        if (role == Qt::TextAlignmentRole) // a title wraps when its column is too narrow for one line
            return int(Qt::AlignCenter | Qt::TextWordWrap);
    }
    // The vertical header shows no row numbers.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QVariant();
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ArchiveTable::setTitle(int field, const QString &title)
{
    // field must be 0..ArchiveFieldCount-1, as it is not checked; an unchanged title emits
    // nothing.
    if (titles_[static_cast<size_t>(field)] == title)
        return;
    titles_[static_cast<size_t>(field)] = title;
    Q_EMIT headerDataChanged(Qt::Horizontal, field, field);
}

QString ArchiveTable::intern(const QString &text)
{
    // The pooled text is what fitText returns; an empty result is returned as a null string and
    // never enters the pool.
    const QString fitted = fitText(text);
    if (fitted.isEmpty())
        return {};
    const auto it = pool_.constFind(fitted);
    if (it != pool_.cend())
        return *it;
    pool_.insert(fitted);
    return fitted;
}

// Only the QString fields are pooled, chosen at compile time; numbers, dates and the impact list
// stay as they are.
void ArchiveTable::internTexts(ArchiveRow &row)
{
    forEachArchiveField([&](int, auto member) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(row.*member)>, QString>)
            row.*member = intern(row.*member);
    });
}

// searchText rebuilds the cache whenever its size differs from the rows' count, and an empty cache
// differs from any non-empty table.
void ArchiveTable::invalidateSearch() const { search_.clear(); }

void ArchiveTable::appendRow(ArchiveRow row)
{
    std::vector<ArchiveRow> one;
    one.push_back(std::move(row));
    appendRows(std::move(one));
}

// An empty batch sends no signals. Texts are pooled before beginInsertRows, so views never see
// half-prepared rows; with 10 rows held, 3 new ones arrive as rows 10..12.
void ArchiveTable::appendRows(std::vector<ArchiveRow> rows)
{
    if (rows.empty())
        return;
    for (ArchiveRow &r : rows)
        internTexts(r);
    const int first = size();
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    rows_.reserve(rows_.size() + rows.size());
    for (ArchiveRow &r : rows)
        rows_.push_back(std::move(r));
    invalidateSearch();
    endInsertRows();
}

void ArchiveTable::replaceAll(std::vector<ArchiveRow> rows)
{
    // The pool is emptied first, so no text of the old rows stays held once they are gone.
    beginResetModel();
    pool_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    for (ArchiveRow &r : rows)
        internTexts(r);
    rows_ = std::move(rows);
    invalidateSearch();
    endResetModel();
}

void ArchiveTable::clear() { replaceAll({}); }

bool ArchiveTable::removeRows(int row, int count, const QModelIndex &parent)
{
    // A child parent, a negative row, a zero or negative count, or a range past the end is
    // refused; with 5 rows, row 3 and count 3 give false.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > size())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    invalidateSearch();
    endRemoveRows();
    return true;
}

// The reliability texts may all change at once: the search cache goes, and the whole column is
// reported changed; an empty table sends nothing.
void ArchiveTable::reliabilityChanged()
{
    invalidateSearch();
    if (!rows_.empty())
        Q_EMIT dataChanged(index(0, F_Reliability), index(size() - 1, F_Reliability), {Qt::DisplayRole, Qt::EditRole});
}

QString ArchiveTable::displayText(int r, int field) const
{
    // r must be a valid row; only data checks the range.
    const ArchiveRow &row = rows_[static_cast<size_t>(r)];
    const DisplayFormat &fmt = DisplayFormat::system();
    return withArchiveField<QString>(field, [&](auto member) -> QString {
        const auto &v = row.*member;
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, qint32>)
            return fmt.integer(v);
        else if constexpr (std::is_same_v<T, QDateTime>)
            return fmt.dateTime(v);
        else if constexpr (std::is_same_v<T, double>)
            return fmt.number(v);
        else if constexpr (std::is_same_v<T, QString>)
            return v;
        else
            return {}; // the impact list has no text of its own
    });
}

QVariant ArchiveTable::value(int r, int field) const
{
    const ArchiveRow &row = rows_[static_cast<size_t>(r)];
    return withArchiveField<QVariant>(field, [&](auto member) { return QVariant::fromValue(row.*member); });
}

namespace {
// Uses only operator<, so two values neither below the other compare equal (0).
template <typename T> int cmp(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

int textCompare(const QString &a, const QString &b)
{
    // Case is ignored first; only texts equal without case are ordered by case, so "a" and "A"
    // still get a fixed order.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c : a.compare(b);
}

// The strength of a class text: "B 27.5" gives 27.5. The program writes a Latin "B", a blank and
// the number; a Cyrillic "В", no blank or a decimal comma, as a hand-edited file may hold, are
// read too. NaN for every other text ("???", empty).
double classStrength(const QString &text)
{
    const QString t = text.trimmed();
    // A bare letter ("B") is too short to hold a number; e.g. "В27,5" becomes "27.5" below and
    // reads as 27.5.
    if (t.size() < 2 || (t[0] != u'B' && t[0] != QChar(0x0412)))
        return std::numeric_limits<double>::quiet_NaN();
    QString number = t.mid(1).trimmed();
    number.replace(u',', u'.');
    bool ok = false;
    const double v = number.toDouble(&ok);
    // toDouble also takes "nan", "inf" and exponents; a class is a plain positive number.
    const bool plain = std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit() || c == u'.'; });
    // "B -3" and "B 1e3" fail the digits-and-dots test and give NaN.
    return ok && plain && v >= 0 ? v : std::numeric_limits<double>::quiet_NaN();
}

int classCompare(const QString &a, const QString &b)
{
    // Texts with a strength come before those without; equal strengths, as with "B 27.5" and
    // "B27.5", and two texts without one are ordered as text.
    const double x = classStrength(a), y = classStrength(b);
    const bool xc = !std::isnan(x), yc = !std::isnan(y);
    if (xc != yc)
        return xc ? -1 : 1;
    const int c = xc ? (x < y ? -1 : (y < x ? 1 : 0)) : 0;
    return c != 0 ? c : textCompare(a, b);
}

int cmpDouble(double a, double b)
{
    // A value that is not a number sorts before every number, and equal to another one.
    const bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    return cmp(a, b);
}
} // namespace

// a and b must be valid rows; the class column uses class strengths, and every other field
// compares by its type.
int ArchiveTable::compare(int a, int b, int field) const
{
    const ArchiveRow &x = rows_[static_cast<size_t>(a)];
    const ArchiveRow &y = rows_[static_cast<size_t>(b)];
    if (field == F_Class)
        return classCompare(x.cls, y.cls);
    return withArchiveField<int>(field, [&](auto member) {
        const auto &u = x.*member;
        const auto &v = y.*member;
        using T = std::remove_cvref_t<decltype(u)>;
        if constexpr (std::is_same_v<T, QDateTime>)
            return cmp(u.toMSecsSinceEpoch(), v.toMSecsSinceEpoch());
        else if constexpr (std::is_same_v<T, double>)
            return cmpDouble(u, v);
        else if constexpr (std::is_same_v<T, QString>)
            return textCompare(u, v);
        else
            return cmp(u, v);
    });
}

bool ArchiveTable::sortsLast(int row, int field) const
{
    // Only the class column keeps rows at the bottom: those whose class text gives no strength.
    return field == F_Class && std::isnan(classStrength(rows_[static_cast<size_t>(row)].cls));
}

const QString &ArchiveTable::searchText(int r) const
{
    // Rebuilds every row at once when the cache's size differs from the row count. Each row's
    // visible fields are joined with a separator and lowered once, so cells "B 25" and "Pier 3"
    // give "b 25\x1Fpier 3\x1F". The reference lasts until the next rebuild.
    if (search_.size() != rows_.size()) {
        search_.assign(rows_.size(), QString());
        for (int i = 0; i < size(); ++i) {
            QString s;
            for (int f = 0; f < kVisibleFieldCount; ++f) {
                s += displayText(i, f);
                s += u'\x1F'; // never typed: a search does not match across two cells
            }
            search_[static_cast<size_t>(i)] = s.toLower();
        }
    }
    return search_[static_cast<size_t>(r)];
}

} // namespace skeram
