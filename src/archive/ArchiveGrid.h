#pragma once
// The archive grid: a search panel on top, the table with its first column frozen, and under it
// the detail pane: one tab with the impact chart of the current row and its impacts' figures, one
// with the statistics of the rows shown, selected and of each object. Title clicks sort; the
// grid's own delete command (Delete key, the indicator menu) removes the selected rows after asking.

#include "archive/Units.h"

#include <QWidget>
#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;

namespace skeram {

class ArchiveProxy;
class ArchiveTable;
class ImpactChart;
class ImpactFigures;
class IniFile;
class StatisticsPanel;

class ArchiveGrid : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveGrid(QWidget *parent = nullptr);

    void setProxy(ArchiveProxy *proxy);
    ArchiveProxy *proxy() const { return proxy_; }
    QTableView *view() const { return view_; }
    QLineEdit *searchEdit() const { return search_; }
    ImpactChart *chart() const { return chart_; }
    ImpactFigures *impactFigures() const { return impactFigures_; }
    StatisticsPanel *statistics() const { return statistics_; }
    QTabWidget *detailTabs() const { return detail_; }
    QSplitter *splitter() const { return splitter_; }

    // The unit of the strength column, for the figures of the detail pane and the statistics.
    void setUnit(Unit unit);
    // The texts of the detail pane's tabs and figures (from the statistics holder).
    void retranslateDetail();

    // The grid's own texts (search panel, menu, delete question): 0 Russian, 1 English.
    void setLanguage(int lang);
    int language() const { return lang_; }
    void setHint(const QString &hint);

    // Deletes the selected rows after the confirmation; false when nothing was deleted.
    bool deleteSelectedRows();
    void copySelection() const;
    void selectAllRows();

    // Vertical scroll bar: shown while fewer rows fit than the opened archive had, and whenever
    // the rows on hand do not all fit.
    void applyScrollBarRule(int openedRowCount);
    void applyScrollBarRule() { applyScrollBarRule(openedRowCount_); }
    // Rows the grid can show at once, its title row included.
    int visibleRowCapacity() const;

    // Layout in an INI section: one key per column named after the grid and the field
    // ("DBGridEh.N=width,position,visible,sort"), and "(Default)=row height,lines per row".
    bool saveLayout(IniFile &ini, const QString &section) const;
    void restoreLayout(const IniFile &ini, const QString &section);

    // The detail pane's share of the height below the search panel. The chart never gets less than
    // a third of it; the operator's share (a splitter drag) is kept through resizes and stored.
    // The operator may give the detail pane more of the height, up to all but a quarter.
    static constexpr double kMostDetailShare = 0.75;
    double detailShare() const { return detailShare_; }
    void setDetailShare(double share);

    // The source row of the grid's current row, or -1.
    int currentSourceRow() const;

Q_SIGNALS:
    void currentRowChanged(int sourceRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFrozenColumn();
    void syncFrozenGeometry();
    void fitColumns();
    void updateAutoWeights();
    // Titles of one line, or wrapped onto two when one-line titles would not fit the width.
    void setTitleLines(int lines);
    void showCurrentRowChart();
    void keepACurrentRow();
    void highlightCurrentRow();
    void showIndicatorMenu(const QPoint &globalPos);
    void placeSplitter();
    int leastDetailHeight(int splitterHeight) const;

    ArchiveProxy *proxy_ = nullptr;
    QLabel *searchLabel_ = nullptr;
    QLineEdit *search_ = nullptr;
    QSplitter *splitter_ = nullptr;
    QTableView *view_ = nullptr;
    QTableView *frozen_ = nullptr;
    QToolButton *indicator_ = nullptr;
    ImpactChart *chart_ = nullptr;
    ImpactFigures *impactFigures_ = nullptr;
    StatisticsPanel *statistics_ = nullptr;
    QTabWidget *detail_ = nullptr;
    Unit unit_ = Unit::MPa;
    std::vector<double> weights_;
    std::vector<int> oneLineNeeds_, twoLineNeeds_; // per visible column, in pixels
    bool fitting_ = false;
    double detailShare_ = 0.5;
    bool autoWeights_ = true;
    int openedRowCount_ = 0;
    bool resendingKey_ = false;
    int lang_ = 0;
};

} // namespace skeram
