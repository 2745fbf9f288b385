#pragma once
// The in-memory table behind both configuration editors: a name column, and for the materials
// four coefficient columns. Rows keep the order the operator gives them (a title click sorts
// the rows themselves), and a write takes them in that order. Names are refused unless they fit
// a name slot; coefficients are kept as doubles, an empty field counting as 0.

#include <QAbstractTableModel>
#include <QStringList>
#include <optional>
#include <vector>

namespace skeram {

class EditorTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Name, Coefficient };
    struct Field {
        QString name;  // Object_Name, Materials_Name, a0 …
        Kind kind = Kind::Name;
        QString title; // display label
    };
    // The raw value of a cell for sorting: the name, or the coefficient as a double (or null).
    static constexpr int SortRole = Qt::UserRole + 1;

    explicit EditorTable(std::vector<Field> fields, QObject *parent = nullptr);

    const Field &field(int column) const { return fields_[static_cast<size_t>(column)]; }
    void setTitle(int column, const QString &title);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Names: a text that fits a slot. Coefficients: a double, or a text in plain or scientific
    // notation; an empty text empties the field. Anything else is refused.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
    // Reorders the rows themselves (stable), so the order shown is the order written.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Empties the table.
    void clear();
    // Rows as a whole: the name and the coefficients (as many as there are coefficient columns).
    void appendRow(const QString &name, const std::vector<double> &coefficients = {});
    QString name(int row) const;
    double coefficient(int row, int which) const; // an empty field reads as 0
    // Clears a cell: empty name, empty coefficient.
    void clearCell(const QModelIndex &index);

private:
    struct Row {
        QString name;
        std::vector<std::optional<double>> a;
    };
    int coefficientColumns() const { return static_cast<int>(fields_.size()) - 1; }

    std::vector<Field> fields_; // the name first, then the coefficients
    std::vector<Row> rows_;
};

} // namespace skeram
