/*
 * Shows an EditorTable in a table view whose cells are edited through EditorDelegate. The delegate
 * gives each editor a validator chosen by the column's kind. A refusal travels as the delegate's
 * refused signal to showHint, which puts a tooltip by the editor and re-emits it as hintShown. The
 * start text kept on each editor lets setModelData skip editors left unchanged. Row and cell
 * actions are built in the constructor but act only once setTable has given a table, and those
 * that change rows or cells first check the edit triggers, which setEditable turns off, so
 * NoEditTriggers serves as the read-only state.
 */
#include "config/EditorGrid.h"

#include "config/Coefficient.h"
#include "config/EditorTable.h"
#include "config/NameSlot.h"
#include "lang/OwnTexts.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"
#include "wire/EntryLayout.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <set>

namespace skeram {

namespace {
// Dynamic property name under which setEditorData keeps the text an editor opened with, for
// setModelData to compare against.
const char kStartText[] = "skeramStartText";

class NameValidator : public QValidator {
public:
    NameValidator(const EditorDelegate *d, QLineEdit *editor, int lang) : QValidator(editor), d_(d), editor_(editor), lang_(lang) {}
    // Only text that checkName passes is Acceptable. Anything else is Invalid, so QLineEdit
    // rejects the keystroke, and the reason is emitted for the grid to show beside the editor: too
    // long (naming the slot limit) or the offending character.
    State validate(QString &input, int &) const override
    {
        const NameCheck check = checkName(input);
        if (check.ok())
            return Acceptable;
        const ConfigTexts &t = configTexts(lang_);
        Q_EMIT d_->refused(check.problem == NameCheck::TooLong ? t.nameTooLong.arg(entry::kSlotMaxChars)
                                                                : t.badCharacter.arg(check.character),
                           editor_);
        return Invalid;
    }

private:
    const EditorDelegate *d_;
    QLineEdit *editor_;
    int lang_;
};

class CoefficientValidator : public QValidator {
public:
    CoefficientValidator(const EditorDelegate *d, QLineEdit *editor, int lang) : QValidator(editor), d_(d), editor_(editor), lang_(lang) {}
    // An empty field is Acceptable because the table stores it as an unset coefficient. A text
    // that is only the start of a number is Intermediate: the editor keeps it, but
    // hasAcceptableInput stays false until it parses. Anything else is refused with a hint showing
    // 12.5 written with the system decimal point and in the shown coefficient form.
    State validate(QString &input, int &) const override
    {
        if (input.trimmed().isEmpty() || parseCoefficient(input))
            return Acceptable;
        if (coefficientPrefix(input))
            return Intermediate;
        const QChar point = NumberSymbols::system().decimal;
        Q_EMIT d_->refused(configTexts(lang_).badNumber.arg(QStringLiteral("12") + point + u'5', formatCoefficient(12.5)), editor_);
        return Invalid;
    }

private:
    const EditorDelegate *d_;
    QLineEdit *editor_;
    int lang_;
};

// Columns of a model that is not an EditorTable, or of no model, are edited as names.
bool isNameColumn(const QModelIndex &index)
{
    const auto *t = qobject_cast<const EditorTable *>(index.model());
    return !t || t->field(index.column()).kind == EditorTable::Kind::Name;
}
} // namespace

QWidget *EditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // Each editor is a frameless, centred line edit that is also the parent of its validator, so
    // both go when the view destroys the editor.
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignCenter);
    if (isNameColumn(index))
        editor->setValidator(new NameValidator(this, editor, lang_));
    else
        editor->setValidator(new CoefficientValidator(this, editor, lang_));
    return editor;
}

void EditorDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    line->setText(text);
    line->setProperty(kStartText, text);
}

void EditorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    // Nothing is written when the text fails its validator (for example a number still half typed)
    // or still equals the start text; the latter keeps a coefficient shown in rounded form from
    // being replaced by that rounding.
    if (!line || !line->hasAcceptableInput() || line->text() == line->property(kStartText).toString())
        return;
    model->setData(index, line->text(), Qt::EditRole);
}

bool EditorDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Enter moves on to the next cell, as Tab does.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *line = qobject_cast<QLineEdit *>(object);
        // Only a bare Return or Enter is taken over; with any modifier the key goes on to the base
        // class.
        if (line && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // Input that is not yet acceptable swallows the key and leaves the editor open, so the
            // half typed text is neither committed nor lost.
            if (!line->hasAcceptableInput())
                return true;
            // Commit first, then close with EditNextItem, which makes the view move to and open
            // the next cell as Tab would.
            Q_EMIT commitData(line);
            Q_EMIT closeEditor(line, QAbstractItemDelegate::EditNextItem);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

EditorGrid::EditorGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("DBGridEh"));
    delegate_ = new EditorDelegate(this);
    setItemDelegate(delegate_);
    connect(delegate_, &EditorDelegate::refused, this, &EditorGrid::showHint);

    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key starts editing, so typing on a selected cell replaces its text; setEditable must
    // repeat this same set when it turns editing back on.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(true);
    setShowGrid(true);
    // The window sorts on a title click (the table's own sort); the header only keeps the marker.
    horizontalHeader()->setSortIndicatorShown(true);
    // The skins give sort arrows to headers marked sortable only: a style sheet with arrow rules
    // takes the arrow's height off every section's label, which would push the row numbers of
    // the vertical header to the top of their rows.
    horizontalHeader()->setProperty("sortable", true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setMinimumSectionSize(100);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setVisible(true); // the row indicator
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Sorted by nothing until the first title click.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    // Creates an action, stores it in the public member passed by reference, wires it to fn and
    // adds it to the widget; with ActionsContextMenu the actions then appear in the context menu
    // in the order made.
    auto make = [this](QAction *&a, const char *name, QKeySequence key, std::function<void()> fn) {
        a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetShortcut); // not while a cell editor has the keys
        connect(a, &QAction::triggered, this, [fn] { fn(); });
        addAction(a);
    };
    make(InsertRow, "InsertRow", QKeySequence(Qt::Key_Insert), [this] { insertRow(); });
    make(AppendRow, "AppendRow", QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { appendRow(); });
    make(DeleteRows, "DeleteRows", QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { deleteRows(true); });
    // The separator splits the row operations from the cell operations in the context menu.
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    make(Copy, "Copy", QKeySequence::Copy, [this] { copyCells(); });
    make(Cut, "Cut", QKeySequence::Cut, [this] { cutCells(); });
    make(Clear, "Clear", QKeySequence(Qt::Key_Delete), [this] { clearCells(); });
    make(SelectAll, "SelectAll", QKeySequence::SelectAll, [this] { selectAll(); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
    // Must come after every action exists, because setLanguage sets the text of each of them.
    setLanguage(0);
}

void EditorGrid::setTable(EditorTable *table)
{
    table_ = table;
    setModel(table);
    // The names' column keeps the room its title and names need in any skin; the others share the rest.
    if (table && table->columnCount() > 1)
        horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

void EditorGrid::setLanguage(int lang)
{
    lang_ = lang;
    delegate_->setLanguage(lang);
    const ConfigTexts &t = configTexts(lang);
    InsertRow->setText(t.insertRow);
    AppendRow->setText(t.appendRow);
    DeleteRows->setText(t.deleteRows);
    Copy->setText(t.copy);
    Cut->setText(t.cut);
    Clear->setText(t.clear);
    SelectAll->setText(t.selectAll);
}

void EditorGrid::setEditable(bool editable)
{
    // A cell being edited is committed before editing stops, so its text is not dropped when the
    // triggers go off.
    if (!editable)
        commitOpenEditor();
    setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers);
    // Copy and SelectAll stay enabled, since neither changes the table.
    for (QAction *a : {InsertRow, AppendRow, DeleteRows, Cut, Clear})
        a->setEnabled(editable);
    // A sort would reorder the rows an operation is reading or writing.
    horizontalHeader()->setSectionsClickable(editable);
}

void EditorGrid::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The open editor is taken to be the focused widget inside the viewport; with focus elsewhere
    // nothing is committed.
    QWidget *editor = QApplication::focusWidget();
    if (editor && viewport()->isAncestorOf(editor)) {
        // The view's own commitData and closeEditor run the delegate's setModelData, so the
        // validity and unchanged-text rules still apply.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void EditorGrid::showHint(const QString &hint, QWidget *editor)
{
    lastHint_ = hint;
    // Without an editor the tooltip sits under the viewport's bottom-left corner, otherwise just
    // under the editor.
    QWidget *at = editor ? editor : viewport();
    QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())), hint, at);
    Q_EMIT hintShown(hint);
}

void EditorGrid::insertRow()
{
    if (!table_ || editTriggers() == QAbstractItemView::NoEditTriggers)
        return;
    // With no current cell the new row goes first; otherwise it takes the current row's place and
    // pushes that row down, then becomes current in the current column when there is one.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    table_->insertRows(row, 1);
    setCurrentIndex(table_->index(row, std::max(0, currentIndex().column())));
}

void EditorGrid::appendRow()
{
    if (!table_ || editTriggers() == QAbstractItemView::NoEditTriggers)
        return;
    // Inserting at rowCount puts the row after the last one; it becomes current at column 0.
    const int row = table_->rowCount();
    table_->insertRows(row, 1);
    setCurrentIndex(table_->index(row, 0));
}

void EditorGrid::deleteRows(bool confirm)
{
    if (!table_ || editTriggers() == QAbstractItemView::NoEditTriggers)
        return;
    // The set records each row once however many of its cells are selected, and keeps the rows in
    // ascending order.
    std::set<int> rows;
    for (const QModelIndex &i : selectedCells())
        rows.insert(i.row());
    if (rows.empty())
        return;
    if (confirm && ui::message(this, configTexts(lang_).confirmDelete, MesPrDownload().Warning, ui::Icon::Question,
                               QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Rows go from the highest down, so each removal leaves the numbers of the rows still to
    // remove unchanged: with rows {1, 3}, row 3 goes first and row 1 is still row 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        table_->removeRows(*it, 1);
}

QModelIndexList EditorGrid::selectedCells() const
{
    QModelIndexList cells = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    // With no selection the current cell stands in, so the actions still work on one cell.
    if (cells.isEmpty() && currentIndex().isValid())
        cells << currentIndex();
    // QModelIndex orders by row, then column, so the cells come row by row, left to right, which
    // copyCells relies on.
    std::sort(cells.begin(), cells.end());
    return cells;
}

void EditorGrid::copyCells()
{
    const QModelIndexList cells = selectedCells();
    if (cells.isEmpty())
        return;
    QString text;
    int row = cells.front().row();
    bool first = true;
    for (const QModelIndex &i : cells) {
        // A change of row starts a new line and otherwise a tab separates cells: cells (0,1),
        // (0,2), (2,0) holding x, y, z give x, tab, y, newline, z, with no empty line for the
        // unselected row 1.
        if (!first)
            text += i.row() != row ? u'\n' : u'\t';
        row = i.row();
        first = false;
        text += i.data(Qt::DisplayRole).toString();
    }
    QApplication::clipboard()->setText(text);
}

void EditorGrid::cutCells()
{
    // Copy runs first, so the clipboard gets the text before the cells are emptied; when the grid
    // is not editable only the copy happens.
    copyCells();
    clearCells();
}

void EditorGrid::clearCells()
{
    if (!table_ || editTriggers() == QAbstractItemView::NoEditTriggers)
        return;
    // Each selected cell is emptied through clearCell, which does not go through setData.
    for (const QModelIndex &i : selectedCells())
        table_->clearCell(i);
}

} // namespace skeram
