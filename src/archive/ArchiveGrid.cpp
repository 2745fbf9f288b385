#include "archive/ArchiveGrid.h"

#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/DisplayFormat.h"
#include "archive/ImpactChart.h"
#include "archive/StatisticsPanel.h"
#include "lang/IniFile.h"
#include "lang/OwnTexts.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

namespace skeram {

namespace {

constexpr int kMinTotalWidth = 800;
constexpr int kDetailHeight = 300;

} // namespace

ArchiveGrid::ArchiveGrid(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("SearchPanel"));
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    searchLabel_ = new QLabel(panel);
    searchLabel_->setTextFormat(Qt::PlainText); // a language text; its "&" still marks the shortcut
    search_ = new QLineEdit(panel);
    search_->setObjectName(QStringLiteral("SearchEdit"));
    search_->setClearButtonEnabled(true);
    searchLabel_->setBuddy(search_);
    panelLayout->addWidget(searchLabel_);
    panelLayout->addWidget(search_, 1);
    layout->addWidget(panel);

    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setChildrenCollapsible(false);
    splitter_->installEventFilter(this);
    view_ = new QTableView(splitter_);
    view_->setObjectName(QStringLiteral("DBGridEh"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view_->setWordWrap(false);
    view_->setAlternatingRowColors(true);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setSectionsMovable(false);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setProperty("sortable", true); // the skins draw sort arrows on these alone
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view_->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->verticalHeader()->setMinimumWidth(view_->fontMetrics().height());
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    view_->horizontalHeader()->installEventFilter(this);

    // The detail pane: the chart with its impacts' figures, and the statistics beside it.
    detail_ = new QTabWidget(splitter_);
    detail_->setObjectName(QStringLiteral("DetailTabs"));
    detail_->setDocumentMode(true);
    auto *impacts = new QWidget(detail_);
    auto *impactsLayout = new QVBoxLayout(impacts);
    impactsLayout->setContentsMargins(0, 0, 0, 0);
    impactsLayout->setSpacing(0);
    chart_ = new ImpactChart(impacts);
    impactFigures_ = new ImpactFigures(impacts);
    impactsLayout->addWidget(chart_, 1);
    impactsLayout->addWidget(impactFigures_);
    detail_->addTab(impacts, QString());
    statistics_ = new StatisticsPanel(detail_);
    detail_->addTab(statistics_, QString());
    splitter_->addWidget(view_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setSizes({kDetailHeight * 2, kDetailHeight});
    layout->addWidget(splitter_, 1);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] {
        const int h = splitter_->height();
        if (h <= 0)
            return;
        detailShare_ = std::clamp(static_cast<double>(splitter_->sizes().value(1)) / h, 0.0, kMostDetailShare);
        if (splitter_->sizes().value(1) < leastDetailHeight(h))
            placeSplitter(); // back to the chart's third
    });

    // The row indicator's title cell: a drop-down with the grid's own commands.
    indicator_ = new QToolButton(view_);
    indicator_->setObjectName(QStringLiteral("IndicatorButton"));
    indicator_->setArrowType(Qt::DownArrow);
    indicator_->setAutoRaise(true);
    indicator_->setFocusPolicy(Qt::NoFocus);
    connect(indicator_, &QToolButton::clicked, this,
            [this] { showIndicatorMenu(indicator_->mapToGlobal(QPoint(0, indicator_->height()))); });
    view_->verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_->verticalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { showIndicatorMenu(view_->verticalHeader()->mapToGlobal(p)); });
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { showIndicatorMenu(view_->viewport()->mapToGlobal(p)); });

    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Hiding the columns the grid never shows resizes them too; that is no width of the operator's.
        if (fitting_ || section >= kVisibleFieldCount || view_->isColumnHidden(section))
            return;
        weights_[static_cast<size_t>(section)] = std::max(1, size);
        autoWeights_ = false; // the operator's widths from now on
        if (frozen_ && section == 0)
            frozen_->setColumnWidth(0, size);
        syncFrozenGeometry();
    });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (proxy_)
            proxy_->setSearchText(text);
    });

    buildFrozenColumn();
    setLanguage(0);
}

void ArchiveGrid::buildFrozenColumn()
{
    // The first column stays in view when the grid is scrolled sideways: a second view that
    // shows only that column lies over the first.
    frozen_ = new QTableView(view_);
    frozen_->setObjectName(QStringLiteral("FrozenColumn"));
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    frozen_->horizontalHeader()->setSectionsClickable(true);
    frozen_->horizontalHeader()->setSortIndicatorShown(true);
    frozen_->horizontalHeader()->setProperty("sortable", true);
    frozen_->setSelectionBehavior(QAbstractItemView::SelectRows);
    frozen_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    frozen_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    frozen_->setAlternatingRowColors(true);
    frozen_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->installEventFilter(this);
    frozen_->viewport()->installEventFilter(this);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
    // A click on the frozen title sorts like a click on the grid's own.
    connect(frozen_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        const QHeaderView *h = view_->horizontalHeader();
        if (h->sortIndicatorSection() != section || h->sortIndicatorOrder() != order)
            view_->sortByColumn(section, order);
    });
}

void ArchiveGrid::setProxy(ArchiveProxy *proxy)
{
    proxy_ = proxy;
    view_->setModel(proxy);
    view_->setSortingEnabled(true);
    frozen_->setModel(proxy);
    frozen_->setSelectionModel(view_->selectionModel());
    autoWeights_ = true;
    updateAutoWeights();
    connect(proxy, &QAbstractItemModel::headerDataChanged, this, [this] {
        if (autoWeights_) {
            updateAutoWeights();
            fitColumns();
        }
    });
    for (int c = 0; c < ArchiveFieldCount; ++c)
        frozen_->setColumnHidden(c, c != 0);
    view_->setColumnHidden(F_Impacts, true);
    view_->setColumnHidden(F_MPa, true);
    // Sorting the frozen view's header follows the grid's.
    connect(view_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int section, Qt::SortOrder order) {
        const QSignalBlocker block(frozen_->horizontalHeader());
        frozen_->horizontalHeader()->setSortIndicator(section, order);
        frozen_->horizontalHeader()->viewport()->update();
    });
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrentRowChart(); });
    statistics_->attach(proxy, view_->selectionModel());
    connect(proxy, &QAbstractItemModel::modelReset, this, [this] {
        view_->setColumnHidden(F_Impacts, true);
        view_->setColumnHidden(F_MPa, true);
        keepACurrentRow();
    });
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, [this] {
        keepACurrentRow();
        applyScrollBarRule();
    });
    connect(proxy, &QAbstractItemModel::rowsInserted, this, [this] {
        applyScrollBarRule();
        // The first rows that arrive get a current row, so the chart shows something at once.
        if (!view_->currentIndex().isValid() && proxy_->rowCount() > 0)
            view_->setCurrentIndex(proxy_->index(0, 0));
        highlightCurrentRow();
    });
    // A sort keeps the current measurement; it stays highlighted and in sight.
    connect(proxy, &QAbstractItemModel::layoutChanged, this, [this] { highlightCurrentRow(); });
    connect(view_->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { frozen_->setRowHeight(logical, size); });
    frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitColumns();
}

void ArchiveGrid::setLanguage(int lang)
{
    lang_ = lang & 1;
    const GridTexts &t = gridTexts(lang_);
    searchLabel_->setText(t.search + u':');
    search_->setPlaceholderText(t.search);
    search_->setToolTip(t.searchHint);
    retranslateDetail();
}

void ArchiveGrid::retranslateDetail()
{
    const TMesStatistics &t = MesStatistics();
    detail_->setTabText(0, t.Impacts);
    detail_->setTabText(1, t.Handle);
    impactFigures_->retranslate();
    statistics_->retranslate();
    chart_->retranslate();
}

void ArchiveGrid::setUnit(Unit unit)
{
    unit_ = unit;
    statistics_->setUnit(unit);
    // The figures follow the unit; the chart keeps its bars and axes, as it always has.
    const int r = currentSourceRow();
    if (r >= 0) {
        const ArchiveRow &row = proxy_->table()->row(r);
        impactFigures_->showImpacts(row.impacts, row.numberImp, unit_);
    }
}

void ArchiveGrid::setHint(const QString &hint)
{
    view_->setToolTip(hint);
    frozen_->setToolTip(hint);
}

int ArchiveGrid::currentSourceRow() const
{
    const QModelIndex current = view_->currentIndex();
    if (!proxy_ || !current.isValid())
        return -1;
    return proxy_->mapToSource(current).row();
}

// A new set of rows (an opened archive), or rows gone with the current one (a search that no
// longer matches it), starts again at the first row shown: the chart never keeps a row that is
// not on screen.
void ArchiveGrid::keepACurrentRow()
{
    if (!view_->currentIndex().isValid() && proxy_->rowCount() > 0)
        view_->setCurrentIndex(proxy_->index(0, 0)); // its chart follows
    else
        showCurrentRowChart();
    highlightCurrentRow();
}

// The row the chart shows is the highlighted one: a current row that lost its highlight (its
// neighbour was deleted, the search hid the highlighted one, Ctrl moved the cursor alone) takes it.
void ArchiveGrid::highlightCurrentRow()
{
    QItemSelectionModel *selection = view_->selectionModel();
    const QModelIndex current = view_->currentIndex();
    if (!selection || !current.isValid())
        return;
    if (!selection->isRowSelected(current.row(), QModelIndex()))
        selection->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view_->scrollTo(current);
}

void ArchiveGrid::showCurrentRowChart()
{
    if (!proxy_)
        return;
    const int r = currentSourceRow();
    if (r < 0) {
        chart_->showRow(QByteArray(), 0);
        impactFigures_->clear();
        return;
    }
    const ArchiveRow &row = proxy_->table()->row(r);
    chart_->showRow(row.impacts, row.numberImp);
    impactFigures_->showImpacts(row.impacts, row.numberImp, unit_);
    Q_EMIT currentRowChanged(r);
}

void ArchiveGrid::showIndicatorMenu(const QPoint &globalPos)
{
    const GridTexts &t = gridTexts(lang_);
    QMenu menu(this);
    QAction *copy = menu.addAction(t.copy);
    copy->setShortcut(QKeySequence::Copy);
    QAction *cut = menu.addAction(t.cut);
    cut->setShortcut(QKeySequence::Cut);
    QAction *del = menu.addAction(t.del);
    del->setShortcut(QKeySequence::Delete);
    menu.addSeparator();
    QAction *all = menu.addAction(t.selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    const bool any = view_->selectionModel() && view_->selectionModel()->hasSelection();
    copy->setEnabled(any);
    cut->setEnabled(any);
    del->setEnabled(any);
    QAction *chosen = menu.exec(globalPos);
    if (chosen == copy)
        copySelection();
    else if (chosen == cut) {
        copySelection();
        deleteSelectedRows();
    } else if (chosen == del)
        deleteSelectedRows();
    else if (chosen == all)
        selectAllRows();
}

void ArchiveGrid::selectAllRows() { view_->selectAll(); }

void ArchiveGrid::copySelection() const
{
    if (!proxy_ || !view_->selectionModel())
        return;
    std::set<int> rows;
    for (const QModelIndex &i : view_->selectionModel()->selectedIndexes())
        rows.insert(i.row());
    if (rows.empty() && view_->currentIndex().isValid())
        rows.insert(view_->currentIndex().row());
    QString text;
    for (int r : rows) {
        const int src = proxy_->mapToSource(proxy_->index(r, 0)).row();
        QStringList cells;
        for (int f = 0; f < kVisibleFieldCount; ++f)
            cells << proxy_->table()->displayText(src, f);
        text += cells.join(u'\t') + u'\n';
    }
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

bool ArchiveGrid::deleteSelectedRows()
{
    if (!proxy_ || !view_->selectionModel())
        return false;
    std::set<int> sourceRows;
    for (const QModelIndex &i : view_->selectionModel()->selectedRows())
        sourceRows.insert(proxy_->mapToSource(i).row());
    if (sourceRows.empty() && view_->currentIndex().isValid())
        sourceRows.insert(proxy_->mapToSource(view_->currentIndex()).row());
    if (sourceRows.empty())
        return false;
    const GridTexts &t = gridTexts(lang_);
    const QString question = sourceRows.size() == 1 ? t.deleteOne
                                                     : t.deleteMany.arg(sourceRows.size());
    if (ui::message(this, question, t.confirm, ui::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // From the last row up, joining neighbours into one removal.
    auto it = sourceRows.rbegin();
    while (it != sourceRows.rend()) {
        int last = *it, first = *it;
        ++it;
        while (it != sourceRows.rend() && *it == first - 1) {
            first = *it;
            ++it;
        }
        proxy_->table()->removeRows(first, last - first + 1);
    }
    return true;
}

int ArchiveGrid::visibleRowCapacity() const
{
    const int rowHeight = std::max(1, view_->verticalHeader()->defaultSectionSize());
    return view_->viewport()->height() / rowHeight + 1;
}

void ArchiveGrid::applyScrollBarRule(int openedRowCount)
{
    openedRowCount_ = openedRowCount;
    const int shown = proxy_ ? proxy_->rowCount() : 0;
    const int capacity = visibleRowCapacity();
    const bool byRule = capacity < openedRowCount + 1;
    const bool needed = capacity < shown + 1;
    view_->setVerticalScrollBarPolicy(byRule || needed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

namespace {

// The widest line of a title broken once at its best space: what a two-line title cell needs.
int twoLineWidth(const QFontMetrics &fm, const QString &title)
{
    int best = fm.horizontalAdvance(title);
    for (qsizetype at = title.indexOf(u' '); at >= 0; at = title.indexOf(u' ', at + 1))
        best = std::min(best, std::max(fm.horizontalAdvance(title.left(at)), fm.horizontalAdvance(title.mid(at + 1))));
    return best;
}

} // namespace

// A name as long as the instrument's name slots hold, in ordinary letters.
const QString kTypicalName = QStringLiteral("Перекрытие 12");

void ArchiveGrid::updateAutoWeights()
{
    // Each column's share of the width follows the room its title and a typical value need, in
    // the fonts and paddings of the skin in force: with one-line titles while they all fit, else
    // with titles of two lines.
    const QFontMetrics fm = view_->fontMetrics();
    QHeaderView *header = view_->horizontalHeader();
    const QFontMetrics hm = header->fontMetrics();
    const QString typical[kVisibleFieldCount] = {
        QStringLiteral("000"), DisplayFormat::system().dateTime(makeWallClock(2024, 12, 28, 23, 59, 59)),
        QStringLiteral("0000.0"), QStringLiteral("B 27.5"), QStringLiteral("00"), kTypicalName, QStringLiteral("000"), kTypicalName};
    weights_.assign(static_cast<size_t>(ArchiveFieldCount), 1.0);
    oneLineNeeds_.assign(static_cast<size_t>(kVisibleFieldCount), 0);
    twoLineNeeds_.assign(static_cast<size_t>(kVisibleFieldCount), 0);
    for (int c = 0; c < kVisibleFieldCount; ++c) {
        const QString title = proxy_ ? proxy_->headerData(c, Qt::Horizontal).toString() : QString();
        // The values on hand count too, measured as the view draws them.
        const int value = std::max(fm.horizontalAdvance(typical[c]) + 16,
                                   static_cast<const QAbstractItemView *>(view_)->sizeHintForColumn(c));
        // The header's own measure holds the skin's padding and the sort marker's room.
        const int oneLine = std::max(header->sectionSizeHint(c), hm.horizontalAdvance(title) + 16);
        const int twoLines = oneLine - hm.horizontalAdvance(title) + twoLineWidth(hm, title);
        oneLineNeeds_[static_cast<size_t>(c)] = std::max(value, oneLine);
        twoLineNeeds_[static_cast<size_t>(c)] = std::max(value, twoLines);
        weights_[static_cast<size_t>(c)] = oneLineNeeds_[static_cast<size_t>(c)];
    }
}

void ArchiveGrid::fitColumns()
{
    if (!proxy_ || weights_.empty())
        return;
    // Columns share the grid's width; below 800 pixels they stop shrinking and the grid scrolls.
    const int available = std::max(view_->viewport()->width(), kMinTotalWidth);
    if (autoWeights_) {
        // Measured afresh: a title, a language or a skin may have changed since.
        updateAutoWeights();
        int oneLine = 0;
        for (const int need : oneLineNeeds_)
            oneLine += need;
        const bool wrap = oneLine > available;
        for (int c = 0; c < kVisibleFieldCount; ++c)
            weights_[static_cast<size_t>(c)] = (wrap ? twoLineNeeds_ : oneLineNeeds_)[static_cast<size_t>(c)];
        setTitleLines(wrap ? 2 : 1);
    }
    double total = 0;
    for (int c = 0; c < kVisibleFieldCount; ++c)
        total += weights_[static_cast<size_t>(c)];
    if (total <= 0)
        return;
    fitting_ = true;
    int used = 0;
    // While the weights fit, each column gets its weight and a share of what is left over, so
    // rounding never takes a pixel a column needs.
    const double spare = std::max(0.0, available - total);
    for (int c = 0; c < kVisibleFieldCount; ++c) {
        const double weight = weights_[static_cast<size_t>(c)];
        int w = c == kVisibleFieldCount - 1 ? available - used
                : spare > 0              ? static_cast<int>(weight + spare * weight / total)
                                         : static_cast<int>(available * weight / total);
        w = std::max(w, 20);
        view_->setColumnWidth(c, w);
        used += w;
    }
    frozen_->setColumnWidth(0, view_->columnWidth(0));
    fitting_ = false;
    syncFrozenGeometry();
}

void ArchiveGrid::setTitleLines(int lines)
{
    QHeaderView *header = view_->horizontalHeader();
    // The titles' alignment (the table's) lets them wrap; eliding works on one line and would cut
    // a title before it wraps.
    const Qt::TextElideMode elide = lines > 1 ? Qt::ElideNone : Qt::ElideRight;
    for (QHeaderView *h : {header, frozen_->horizontalHeader()})
        h->setTextElideMode(elide);
    // The header's own height is that of one line in the skin's font and padding.
    header->setMinimumHeight(0);
    const QFontMetrics fm = header->fontMetrics();
    // Lines measured as the header lays them out when it draws.
    const QString sample = QStringList(lines, QStringLiteral("Xy")).join(u'\n');
    const int height = header->sizeHint().height() - fm.height() + fm.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignCenter, sample).height();
    header->setMinimumHeight(height);
}

void ArchiveGrid::syncFrozenGeometry()
{
    if (!frozen_ || !proxy_)
        return;
    const int x = view_->verticalHeader()->width() + view_->frameWidth();
    frozen_->setGeometry(x, view_->frameWidth(), view_->columnWidth(0),
                         view_->viewport()->height() + view_->horizontalHeader()->height());
    frozen_->horizontalHeader()->setFixedHeight(view_->horizontalHeader()->height());
    frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
    frozen_->setVisible(view_->columnWidth(0) > 0);
    indicator_->setGeometry(view_->frameWidth(), view_->frameWidth(), view_->verticalHeader()->width(),
                            view_->horizontalHeader()->height());
    indicator_->raise();
}

void ArchiveGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

bool ArchiveGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == splitter_) {
        placeSplitter(); // the shares stay as they were: a taller window grows both
    } else if (event->type() == QEvent::Resize && (watched == view_ || watched == view_->viewport())) {
        fitColumns();
        applyScrollBarRule();
    } else if ((event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) &&
               (watched == view_ || watched == view_->horizontalHeader())) {
        // A skin changes the room titles and values need; measured once its fonts are in place.
        QMetaObject::invokeMethod(this, [this] {
            if (autoWeights_)
                updateAutoWeights();
            fitColumns();
        }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::KeyPress && (watched == view_ || watched == frozen_)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Delete)) {
            deleteSelectedRows();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            copySelection();
            return true;
        }
        if (key->matches(QKeySequence::Cut)) {
            copySelection();
            deleteSelectedRows();
            return true;
        }
        if (key->matches(QKeySequence::Paste))
            return true;
        const bool moves = key->key() == Qt::Key_Home || key->key() == Qt::Key_End || key->key() == Qt::Key_Up ||
                           key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
        if (moves && (key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::ShiftModifier) && !resendingKey_) {
            // With Ctrl the view moves its cursor and leaves the highlight behind; here the
            // highlight (and with it the chart) goes along.
            resendingKey_ = true;
            QApplication::sendEvent(view_, event);
            resendingKey_ = false;
            highlightCurrentRow();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on like Tab.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, key->modifiers() & ~Qt::KeypadModifier);
            QApplication::sendEvent(view_, &tab);
            return true;
        }
    } else if (event->type() == QEvent::Wheel && (watched == frozen_->viewport())) {
        QApplication::sendEvent(view_->viewport(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace skeram
