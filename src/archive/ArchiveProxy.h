#pragma once
// The grid's view of the archive table: the order of the last title click and the rows that
// match the search panel. The table itself keeps the order in which rows arrived.

#include <QSortFilterProxyModel>
#include <vector>

namespace skeram {

class ArchiveTable;

class ArchiveProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ArchiveProxy(ArchiveTable *table, QObject *parent = nullptr);

    ArchiveTable *table() const { return table_; }

    // The search panel's text; rows whose shown texts contain it (ignoring case) stay.
    void setSearchText(const QString &text);
    QString searchText() const { return search_; }

    // Source rows in the grid's current order: all of them, or only those the search shows.
    std::vector<int> orderedRows(bool onlyShown) const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    ArchiveTable *table_;
    QString search_;
};

} // namespace skeram
