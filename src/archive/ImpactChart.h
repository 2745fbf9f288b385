#pragma once
// The impact chart of the grid's detail pane: one bar per impact of the current row, blue for an
// ordinary impact and red for a marked one. The axes are fitted to the bars with a 20 % margin;
// each axis bound can be dragged in the label strip beside or below the plot, a rectangle drawn
// inside the plot zooms, and a right click undoes the zoom and refits the axes. The bottom axis
// scales by itself (a slot per bar) until the first press below the plot; from then on it is
// fitted and dragged like the left one. Hovering a bar names the impact, its value and its mark.

#include "archive/ChartScale.h"

#include <QChartView>
#include <QList>
#include <QLocale>

class QBarSeries;
class QBarSet;
class QValueAxis;

namespace skeram {

class ImpactChart : public QChartView {
    Q_OBJECT
public:
    explicit ImpactChart(QWidget *parent = nullptr);

    // Shows the bars of one measurement: its impact list and its number of impacts. A damaged or
    // empty list, or no impacts, gives an empty chart.
    void showRow(const QByteArray &impacts, int numberImp);
    void clear();

    // Colours for a dark skin: light labels and a dark surround; the plot keeps its light wall so
    // the bars keep their colours. Follows the palette by itself; callable to force it.
    void setDark(bool dark);
    bool isDark() const { return dark_; }

    // The axis titles and the hover texts, from the language holders.
    void retranslate();
    // The numbers' locale (decimal mark and minus sign; never a group separator). By default the
    // system's, as the grid's.
    void setNumberLocale(QLocale locale);
    // What hovering bar i (from 0) shows: its number, value and mark.
    QString barHint(int i) const;
    QString leftTitle() const;
    QString bottomTitle() const;
    // True until the first left press below the plot.
    bool bottomAutomatic() const { return bottomAutomatic_; }

    // The four fitting routines: each sets one bound of an axis to its fitted value.
    void SetOptimalTopMarginToLeftAxis();
    void SetOptimalBottomMarginToLeftAxis();
    void SetOptimalLeftMarginToBottomAxis();
    void SetOptimalRightMarginToBottomAxis();

    int barCount() const { return static_cast<int>(values_.size()); }
    double barValue(int i) const { return values_.at(i); }
    bool barMarked(int i) const { return marks_.at(i); }
    QColor barColor(int i) const;

    double leftMin() const;
    double leftMax() const;
    double bottomMin() const;
    double bottomMax() const;
    QColor leftLabelsColor() const;
    QColor bottomLabelsColor() const;
    // The plot rectangle in chart pixels (the chart fills the view).
    QRectF plotRect() const;

    // Interaction state: the bound being dragged (0 none, 1 bottom minimum, 2 bottom maximum,
    // 3 left maximum, 4 left minimum), where the last press landed (0 elsewhere, 1 left-axis
    // zone, 2 bottom-axis zone) and whether the next finished drag snaps back.
    int axisDrag() const { return AxisDrag; }
    int pressZone() const { return PressZone; }
    bool fitOnRelease() const { return FitOnRelease; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ChartMouseDown(Qt::MouseButton button, QPoint p);
    void ChartMouseMove(QPoint p);
    void ChartMouseUp(Qt::MouseButton button);
    void ChartDblClick();
    void ChartUndoZoom();

    QPoint toChart(const QPointF &viewportPos) const;
    // Bounds past the opposite bound, or out of the drawable range, are refused: false, and the
    // axis stays as it was.
    bool setAxisMin(QValueAxis *axis, double v);
    bool setAxisMax(QValueAxis *axis, double v);
    void applyRange(QValueAxis *axis, double min, double max);
        enum class Bound { Lower, Upper };
    void fitAxis(QValueAxis *axis, Bound bound);
    void fitAll(); // top, bottom, left, right
    chartscale::Range fittedRange(const QValueAxis *axis) const;
    chartscale::Range automaticBottomRange() const;
    void showHint(bool hovered, int place);
    double tickStep(const QValueAxis *axis, double min, double max) const;
    void updateTicks(QValueAxis *axis);
    void updateTicks();
    void resetZoom();
    bool zoomIsDrawable(const QRectF &band) const;
    void applyColours();
    void colourLabels();

    QChart *chart_ = nullptr;
    QBarSeries *series_ = nullptr;
    QBarSet *bars_ = nullptr;
    QValueAxis *left_ = nullptr;
    QValueAxis *bottom_ = nullptr;
    QList<double> values_;
    QList<bool> marks_;
    bool dark_ = false;
    bool followPalette_ = true;
    bool applyingColours_ = false;
    bool holdTicks_ = false; // while Qt resets a zoom
    bool bottomAutomatic_ = true;
    QLocale locale_;

    int LastMouseX = 0;
    int LastMouseY = 0;
    bool FitOnRelease = false;
    quint8 AxisDrag = 0;
    qint8 PressZone = 0;
};

} // namespace skeram
