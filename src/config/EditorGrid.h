#pragma once
// The grid of both configuration editors: centred cells, titles that sort on a click, a row
// indicator, editors that refuse what the instrument cannot store as it is typed (with a hint
// by the cell), Enter moving on to the next cell, and the row operations: insert, append,
// delete (confirmed), copy, cut, clear, select all. There is no paste.

#include <QStyledItemDelegate>
#include <QTableView>

class QAction;

namespace skeram {

class EditorTable;

class EditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit EditorDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
    void setLanguage(int lang) { lang_ = lang; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    // An editor left with the text it started with changes nothing: the shown "0.00E+00" form
    // must not round a coefficient that was only looked at.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

Q_SIGNALS:
    // A typed character or text was refused; reason says why.
    void refused(const QString &reason, QWidget *editor) const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    int lang_ = 0;
};

class EditorGrid : public QTableView {
    Q_OBJECT
public:
    explicit EditorGrid(QWidget *parent = nullptr);

    void setTable(EditorTable *table);
    EditorTable *table() const { return table_; }
    EditorDelegate *delegate() const { return delegate_; }
    void setLanguage(int lang);
    // Off while a device operation runs: the rows then belong to the operation.
    void setEditable(bool editable);
    // An open cell editor gives up its text, so what was typed is what a write sends.
    void commitOpenEditor();

    // The last refusal shown by a cell editor (for the status of the window and the tests).
    QString lastHint() const { return lastHint_; }

    void insertRow();              // before the current row
    void appendRow();              // after the last row
    void deleteRows(bool confirm); // the rows of the selection, or the current row
    void copyCells();              // the selection as tab-separated text
    void cutCells();
    void clearCells();

    QAction *InsertRow, *AppendRow, *DeleteRows, *Copy, *Cut, *Clear, *SelectAll;

Q_SIGNALS:
    void hintShown(const QString &hint);

private:
    void showHint(const QString &hint, QWidget *editor);
    QModelIndexList selectedCells() const;

    EditorTable *table_ = nullptr;
    EditorDelegate *delegate_ = nullptr;
    QString lastHint_;
    int lang_ = 0;
};

} // namespace skeram
