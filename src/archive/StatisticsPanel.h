#pragma once
// The statistics panel beside the impact chart: the figures of the rows the grid shows (all rows,
// or those the search found), of the selected rows when more than one is selected, and of each
// object among the rows shown, in the unit of the strength column. It follows the table, the
// search, the sort and the selection; the signals of one change (a keystroke in the search sends
// several) are gathered and the figures computed once, and only while the panel can be seen.
//
// ImpactFigures, under the chart, shows the current measurement's impacts: their count, mean,
// minimum, maximum, range, coefficient of variation and how many are marked.

#include "archive/StatisticsSummary.h"
#include "archive/Units.h"

#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

class QItemSelectionModel;
class QLabel;
class QTableWidget;

namespace skeram {

class ArchiveProxy;
class DisplayFormat;

class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget *parent = nullptr);

    // The grid's rows (its order and search) and its selection.
    void attach(ArchiveProxy *proxy, QItemSelectionModel *selection);
    // The unit the strength column shows; decides what is left out and how the class is judged.
    void setUnit(Unit unit);
    Unit unit() const { return unit_; }
    // The texts of the statistics holder and the strength column's title.
    void retranslate();
    // The number format of the figures; the system's unless set (tests).
    void setNumberFormat(const DisplayFormat *format);

    // Computes at once what a pending change asks for (the panel computes by itself otherwise).
    void recomputeNow();
    bool isPending() const { return dirty_; }
    // How many times the figures were computed: one change, one computation.
    int computations() const { return computations_; }

    const std::vector<StatisticsLine> &lines() const { return lines_; }
    QTableWidget *table() const { return table_; }
    QLabel *unitLabel() const { return unitLabel_; }
    QLabel *note() const { return note_; }

    // Signals of one change that come within this time are answered by one computation.
    static constexpr int kGatherMs = 40;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void schedule();
    void fill();
    std::vector<int> selectedRows() const;

    ArchiveProxy *proxy_ = nullptr;
    QItemSelectionModel *selection_ = nullptr;
    const DisplayFormat *format_ = nullptr;
    Unit unit_ = Unit::MPa;
    QLabel *unitLabel_ = nullptr;
    QTableWidget *table_ = nullptr;
    QLabel *note_ = nullptr;
    QTimer timer_;
    bool dirty_ = true;
    int computations_ = 0;
    std::vector<StatisticsLine> lines_;
    int emphasised_ = 0; // the first lines, the grid's sets, stand out from the objects
};

class ImpactFigures : public QWidget {
    Q_OBJECT
public:
    explicit ImpactFigures(QWidget *parent = nullptr);

    // The impacts of one measurement (its Impacts blob and NumberImp.), in unit.
    void showImpacts(const QByteArray &impacts, int numberImp, Unit unit);
    void clear();
    void retranslate();
    void setNumberFormat(const DisplayFormat *format);

    enum Figure { Count, Mean, Min, Max, Range, Cv, Marked, FigureCount };
    // The value shown for a figure ("—" where there is none).
    QString valueText(Figure f) const;
    const ImpactStats &stats() const { return stats_; }

private:
    void fill();

    const DisplayFormat *format_ = nullptr;
    std::array<QLabel *, FigureCount> titles_{};
    std::array<QLabel *, FigureCount> values_{};
    ImpactStats stats_;
    Unit unit_ = Unit::MPa;
    bool shown_ = false;
};

} // namespace skeram
