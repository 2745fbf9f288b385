#pragma once
// The archive table: the program's one store of measurements, one row per measurement, in the
// ten fields of ArchiveFields.h.

#include "archive/ArchiveFields.h"
#include "lang/TextCut.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <array>
#include <vector>

namespace skeram {

const std::array<FieldDef, ArchiveFieldCount> &archiveFields();
// Position of the field called name, or -1.
int archiveFieldIndex(const QString &name);

// A naive date-time from the instrument's fields; invalid when the date does not exist.
QDateTime makeWallClock(int year, int month, int day, int hour, int minute, int second);

class ArchiveTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ArchiveTable(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    int size() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    const ArchiveRow &row(int r) const { return rows_[static_cast<size_t>(r)]; }
    const std::vector<ArchiveRow> &rows() const { return rows_; }

    // Text fields are cut to 15 characters, as the table's field size demands.
    void appendRow(ArchiveRow row);
    void appendRows(std::vector<ArchiveRow> rows);
    void replaceAll(std::vector<ArchiveRow> rows);
    void clear();
    // Rewrites Reliability of every row (the unit switch).
    template <typename F> void rewriteReliability(F &&fromMPa)
    {
        for (ArchiveRow &r : rows_)
            r.reliability = fromMPa(r.mpa);
        reliabilityChanged();
    }

    // Column titles; the language switch and the unit switch set them.
    QString title(int field) const { return titles_[static_cast<size_t>(field)]; }
    void setTitle(int field, const QString &title);

    // The field's text as the grid shows it (and the export and the report print it).
    QString displayText(int row, int field) const;
    // The field's value for sorting and for writers: int, QDateTime, double, QString, QByteArray.
    QVariant value(int row, int field) const;
    // Compares two rows by one field the way a title click sorts: numbers as numbers,
    // dates as dates, texts as texts, strength classes by their strength ("B 5" < "B 45"), and
    // texts that are no class ("???", empty) after every class. Negative, 0 or positive.
    int compare(int rowA, int rowB, int field) const;
    // True for a cell that stays below the others whichever way the column is sorted: a class
    // text that is no class.
    bool sortsLast(int row, int field) const;
    // Lower-case text of the visible fields of a row, for the search panel.
    const QString &searchText(int row) const;

    // Never splits a surrogate pair: a character outside the first plane is kept whole or left out.
    static QString fitText(const QString &text) { return leftWhole(text, kTextFieldSize); }

private:
    void reliabilityChanged();
    QString intern(const QString &text);
    void internTexts(ArchiveRow &row);
    void invalidateSearch() const;

    std::vector<ArchiveRow> rows_;
    std::array<QString, ArchiveFieldCount> titles_;
    QSet<QString> pool_; // shares the text of repeated names between rows
    mutable std::vector<QString> search_;
};

} // namespace skeram
