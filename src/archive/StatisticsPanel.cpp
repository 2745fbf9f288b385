/*
 * Shows strength statistics for the archive grid in a table, and the figures of the current
 * measurement's impacts in a strip of labels. The table lists the shown rows (all, or those
 * found), the selected rows when more than one is selected, and each object. StatisticsPanel does
 * not compute on each signal from the proxy or the selection: it marks itself dirty and restarts a
 * single-shot timer. When that timer fires while the panel is visible, or when the panel is shown,
 * recomputeNow rebuilds lines_ and fill repaints the table. Until attach is called, the table has
 * no lines. ImpactFigures keeps one ImpactStats, set by showImpacts or reset by clear, and fill
 * writes each figure through valueText in the current unit and number format.
 */
#include "archive/StatisticsPanel.h"

#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/DisplayFormat.h"
#include "lang/TextHolders.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace skeram {

namespace {

// A null format falls back to the system format, so setNumberFormat(nullptr) is a valid call.
const DisplayFormat &formatOr(const DisplayFormat *f) { return f ? *f : DisplayFormat::system(); }

// Only the first character of kNoFigureText is used as the placeholder for an undefined figure.
QString noFigure() { return QString(QChar(kNoFigureText[0])); }

QTableWidgetItem *cell(const QString &text, Qt::Alignment align)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    // Cells can be selected but not edited, because ItemIsEditable is left out.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

StatisticsPanel::StatisticsPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatisticsPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    unitLabel_ = new QLabel(this);
    unitLabel_->setObjectName(QStringLiteral("StatisticsUnit"));
    unitLabel_->setTextFormat(Qt::PlainText);
    layout->addWidget(unitLabel_);
    table_ = new QTableWidget(this);
    table_->setObjectName(QStringLiteral("StatisticsTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table_->horizontalHeader()->setHighlightSections(false);
    // Word wrap is off, so each row is one text line tall plus 6 pixels.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    layout->addWidget(table_, 1);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("StatisticsNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->hide();
    layout->addWidget(note_);

    // One computation for the burst of signals a change sends, and for quick keystrokes.
    timer_.setSingleShot(true);
    timer_.setInterval(kGatherMs);
    // A timeout while the panel is hidden leaves dirty_ set, so showEvent does the computation
    // later.
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            recomputeNow();
    });
    retranslate();
}

void StatisticsPanel::attach(ArchiveProxy *proxy, QItemSelectionModel *selection)
{
    proxy_ = proxy;
    selection_ = selection;
    // All of these signals only schedule a computation, so they add nothing beyond restarting the
    // timer.
    const auto changed = [this] { schedule(); };
    connect(proxy, &QAbstractItemModel::modelReset, this, changed);
    connect(proxy, &QAbstractItemModel::layoutChanged, this, changed);
    connect(proxy, &QAbstractItemModel::rowsInserted, this, changed);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(proxy, &QAbstractItemModel::dataChanged, this, changed);
    // The strength column's title carries the unit.
    connect(proxy, &QAbstractItemModel::headerDataChanged, this, [this] {
        retranslate();
        schedule();
    });
    connect(selection, &QItemSelectionModel::selectionChanged, this, changed);
    retranslate();
    schedule();
}

void StatisticsPanel::setUnit(Unit unit)
{
    // Setting the same unit again does not recompute anything.
    if (unit == unit_)
        return;
    unit_ = unit;
    schedule();
}

void StatisticsPanel::setNumberFormat(const DisplayFormat *format)
{
    format_ = format;
    schedule();
}

void StatisticsPanel::retranslate()
{
    // Before attach there is no proxy, and the unit label keeps its old text.
    if (proxy_)
        unitLabel_->setText(proxy_->table()->title(F_Reliability));
    note_->setText(QString(QChar(kIndicativeMark)) + u' ' + MesStatistics().Indicative);
    // The labels of the sets and the column titles come with the next computation.
    schedule();
}

void StatisticsPanel::schedule()
{
    dirty_ = true;
    // Each call restarts the kGatherMs interval. For example, five signals 10 ms apart give one
    // computation, kGatherMs after the last signal.
    timer_.start(); // restarted: a burst ends before anything is computed
}

void StatisticsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hidden, the panel only notes that its figures are old; they are computed when it is seen.
    if (dirty_)
        recomputeNow();
}

// Returns the source rows of the selected grid rows in grid order, each row once. Sorting the
// proxy rows gives the grid order, and duplicates from overlapping ranges are removed. Ranges from
// another model are skipped, as are rows at or past the proxy's row count.
std::vector<int> StatisticsPanel::selectedRows() const
{
    std::vector<int> proxyRows;
    if (!selection_ || !selection_->hasSelection())
        return proxyRows;
    // Ranges of whole rows, walked in the grid's order.
    for (const QItemSelectionRange &range : selection_->selection()) {
        if (range.model() != proxy_)
            continue;
        for (int r = range.top(); r <= range.bottom(); ++r)
            proxyRows.push_back(r);
    }
    std::sort(proxyRows.begin(), proxyRows.end());
    proxyRows.erase(std::unique(proxyRows.begin(), proxyRows.end()), proxyRows.end());
    std::vector<int> source;
    source.reserve(proxyRows.size());
    for (const int r : proxyRows)
        if (r < proxy_->rowCount())
            source.push_back(proxy_->mapToSource(proxy_->index(r, 0)).row());
    return source;
}

void StatisticsPanel::recomputeNow()
{
    // Stopping the timer and clearing dirty_ means a pending timeout cannot compute the same
    // change a second time.
    timer_.stop();
    dirty_ = false;
    ++computations_;
    lines_.clear();
    const TMesStatistics &t = MesStatistics();
    if (proxy_) {
        const ArchiveTable &table = *proxy_->table();
        const std::vector<int> shown = proxy_->orderedRows(true);
        // The first line is labelled "all rows" when there is no search text, and "found rows"
        // otherwise.
        const QString shownLabel = proxy_->searchText().isEmpty() ? t.AllRows : t.FoundRows;
        lines_ = wholeAndObjects(table, shown, unit_, shownLabel);
        // The lines before index emphasised_ are drawn in bold: the shown set, plus the selection
        // when it has a line.
        emphasised_ = 1;
        const std::vector<int> selected = selectedRows();
        // A single selected row gets no line of its own. More than one gets a line placed right
        // after the shown set.
        if (selected.size() > 1) {
            lines_.insert(lines_.begin() + 1, StatisticsLine{t.SelectedRows, describeRows(table, selected, unit_)});
            emphasised_ = 2;
        }
    }
    fill();
}

void StatisticsPanel::fill()
{
    const TMesStatistics &t = MesStatistics();
    const DisplayFormat &fmt = formatOr(format_);
    // Column 0 holds the line labels, so the table has one column more than the statistics
    // columns.
    const std::vector<StatColumn> columns = statisticsColumns(lines_);
    // Updates stay off while every item is rebuilt, and are turned back on after the columns have
    // been sized.
    table_->setUpdatesEnabled(false);
    table_->clear();
    table_->setColumnCount(static_cast<int>(columns.size()) + 1);
    table_->setRowCount(static_cast<int>(lines_.size()));
    QStringList titles{t.Rows};
    for (const StatColumn c : columns)
        titles << columnTitle(c, t);
    table_->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < static_cast<int>(lines_.size()); ++r) {
        const StatisticsLine &line = lines_[static_cast<size_t>(r)];
        table_->setItem(r, 0, cell(line.label, Qt::AlignLeft));
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            QTableWidgetItem *item = cell(cellText(columns[static_cast<size_t>(c)], line.stats, fmt), Qt::AlignRight);
            // Only the characteristic cell of an indicative line (two to five strengths) gets the
            // tooltip.
            if (columns[static_cast<size_t>(c)] == StatColumn::Characteristic && line.stats.indicative())
                item->setToolTip(t.Indicative);
            table_->setItem(r, c + 1, item);
        }
        if (r < emphasised_) {
            QFont bold = table_->font();
            bold.setBold(true);
            for (int c = 0; c < table_->columnCount(); ++c)
                table_->item(r, c)->setFont(bold);
        }
    }
    table_->resizeColumnsToContents();
    table_->setUpdatesEnabled(true);
    // The note under the table is shown only when some line is indicative.
    note_->setVisible(anyIndicative(lines_));
}

// ---- the current measurement's impacts ----------------------------------------------------

ImpactFigures::ImpactFigures(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImpactFigures"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(0);
    // Figure f puts its title in row 0 and its value in row 1 of column f. The stretch on the
    // column after the last one keeps the figures packed to the left.
    for (int f = 0; f < FigureCount; ++f) {
        titles_[static_cast<size_t>(f)] = new QLabel(this);
        values_[static_cast<size_t>(f)] = new QLabel(this);
        for (QLabel *l : {titles_[static_cast<size_t>(f)], values_[static_cast<size_t>(f)]}) {
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignCenter);
        }
        QFont bold = values_[static_cast<size_t>(f)]->font();
        bold.setBold(true);
        values_[static_cast<size_t>(f)]->setFont(bold);
        layout->addWidget(titles_[static_cast<size_t>(f)], 0, f);
        layout->addWidget(values_[static_cast<size_t>(f)], 1, f);
    }
    layout->setColumnStretch(FigureCount, 1);
    retranslate();
    // Until showImpacts is called, every value shows the placeholder.
    clear();
}

void ImpactFigures::setNumberFormat(const DisplayFormat *format)
{
    format_ = format;
    fill();
}

void ImpactFigures::retranslate()
{
    const TMesStatistics &t = MesStatistics();
    // The array index is the Figure value, so these texts must stay in the order Count, Mean, Min,
    // Max, Range, Cv, Marked.
    const QString texts[FigureCount] = {t.Impacts, t.Mean, t.Min, t.Max, t.Range, t.CV, t.Marked};
    for (int f = 0; f < FigureCount; ++f)
        titles_[static_cast<size_t>(f)]->setText(texts[f]);
}

void ImpactFigures::showImpacts(const QByteArray &impacts, int numberImp, Unit unit)
{
    // The figures are kept as computed, and unit_ is applied only when they are written. A new
    // unit therefore needs another call to showImpacts.
    stats_ = describeImpacts(impacts, numberImp);
    unit_ = unit;
    shown_ = true;
    fill();
}

void ImpactFigures::clear()
{
    stats_ = ImpactStats{};
    shown_ = false;
    fill();
}

QString ImpactFigures::valueText(Figure f) const
{
    // Before any impacts are shown, even the counts show the placeholder rather than 0.
    if (!shown_)
        return noFigure();
    const DisplayFormat &fmt = formatOr(format_);
    auto strength = [&](double mpa) {
        // A strength that is not finite, such as the mean of no impacts, shows the placeholder.
        return std::isfinite(mpa) ? fmt.fixed(scaledTo(mpa, unit_), kStrengthDecimals) : noFigure();
    };
    switch (f) {
    case Count: return fmt.integer(stats_.count);
    case Mean: return strength(stats_.mean);
    case Min: return strength(stats_.min);
    case Max: return strength(stats_.max);
    case Range: return strength(stats_.range);
    // The coefficient of variation is a percentage and is written without unit scaling.
    case Cv: return std::isfinite(stats_.cv) ? fmt.fixed(stats_.cv, kCvDecimals) : noFigure();
    case Marked: return fmt.integer(stats_.marked);
    case FigureCount: break;
    }
    // FigureCount is not a real figure, so it gives an empty text.
    return {};
}

void ImpactFigures::fill()
{
    for (int f = 0; f < FigureCount; ++f)
        values_[static_cast<size_t>(f)]->setText(valueText(static_cast<Figure>(f)));
}

} // namespace skeram
