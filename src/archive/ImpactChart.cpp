#include "archive/ImpactChart.h"

#include "archive/ChartScale.h"
#include "archive/ImpactList.h"
#include "lang/TextHolders.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QRubberBand>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace skeram {

using namespace chartscale;

namespace {

const QColor kOrdinary(0, 0, 255);
const QColor kMarked(255, 0, 0);
const QColor kDragged(255, 0, 0);
const QColor kWallBottom(234, 234, 234);
const QColor kAxisLine(64, 64, 64);
const QColor kGrid(169, 169, 169);

// A bar too narrow to read is no use, a wider one merges with its neighbours.
constexpr double kBarWidth = 0.7;

QLinearGradient verticalGradient(const QColor &bottom, const QColor &top)
{
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

} // namespace

ImpactChart::ImpactChart(QWidget *parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("Chart"));
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setTitle(QString());
    chart_->setBackgroundRoundness(0);
    chart_->setDropShadowEnabled(false);
    chart_->layout()->setContentsMargins(0, 0, 0, 0);
    chart_->setMargins(QMargins(2, 6, 10, 2));
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->setLocalizeNumbers(true);
    locale_ = QLocale::system();
    locale_.setNumberOptions(QLocale::OmitGroupSeparator);
    chart_->setLocale(locale_);

    bars_ = new QBarSet(QString());
    bars_->setPen(Qt::NoPen);
    bars_->setColor(kOrdinary);
    bars_->setSelectedColor(kMarked);
    series_ = new QBarSeries;
    series_->setObjectName(QStringLiteral("Series1"));
    series_->setBarWidth(kBarWidth);
    series_->setLabelsVisible(false);
    series_->append(bars_);
    chart_->addSeries(series_);
    connect(bars_, &QBarSet::hovered, this, &ImpactChart::showHint);

    const QFont labelFont(QStringLiteral("Verdana"), 8);
    left_ = new QValueAxis;
    bottom_ = new QValueAxis;
    for (QValueAxis *axis : {left_, bottom_}) {
        axis->setLabelsFont(labelFont);
        axis->setMinorTickCount(0);
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        axis->setRange(kEmptyMin, kEmptyMax);
        // Only this axis: the other may still wait for a range of its own (a zoom resets one
        // axis after the other), and must keep its wide step until then.
        connect(axis, &QValueAxis::rangeChanged, this, [this, axis] { updateTicks(axis); });
    }
    // "g" keeps at most the tick step's decimals and drops trailing zeros; the steps are whole
    // tenths on the left axis and whole numbers below. The localized path needs the precision.
    left_->setLabelFormat(QStringLiteral("%.7g"));
    left_->setGridLineVisible(true);
    bottom_->setLabelFormat(QStringLiteral("%.0f"));
    bottom_->setGridLineVisible(false);
    chart_->addAxis(left_, Qt::AlignLeft);
    chart_->addAxis(bottom_, Qt::AlignBottom);
    series_->attachAxis(bottom_);
    series_->attachAxis(left_);
    connect(chart_, &QChart::plotAreaChanged, this, [this] { updateTicks(); });

    // The view made a chart of its own when it was built and lets go of it here without
    // deleting it.
    QChart *initial = chart();
    setChart(chart_);
    delete initial;
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand);
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    dark_ = palette().color(QPalette::WindowText).lightness() > palette().color(QPalette::Window).lightness();
    applyColours();
    retranslate();
    clear();
}

void ImpactChart::retranslate()
{
    const TMesStatistics &t = MesStatistics();
    bottom_->setTitleText(t.ImpactNumber);
    // The bars are the impacts' values as the instrument gives them, in MPa.
    const QString unit = Mes().Dimension[0];
    left_->setTitleText(unit.isEmpty() ? t.ImpactValue : t.ImpactValue + QStringLiteral(", ") + unit);
}

QString ImpactChart::leftTitle() const { return left_->titleText(); }
QString ImpactChart::bottomTitle() const { return bottom_->titleText(); }

void ImpactChart::setNumberLocale(QLocale locale)
{
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    locale_ = locale;
    chart_->setLocale(locale_);
}

QString ImpactChart::barHint(int i) const
{
    if (i < 0 || i >= values_.size())
        return {};
    const TMesStatistics &t = MesStatistics();
    if (t.ImpactHint.isEmpty())
        return {}; // before the first retranslation
    const double v = values_.at(i);
    const QString value = std::isfinite(v) ? locale_.toString(v, 'f', 1) : QStringLiteral("—");
    return t.ImpactHint.arg(i + 1).arg(value, Mes().Dimension[0], marks_.at(i) ? t.ImpactMarked : t.ImpactOrdinary);
}

void ImpactChart::showHint(bool hovered, int place)
{
    // Place 0 is the empty bar before the first impact.
    const QString text = hovered ? barHint(place - 1) : QString();
    setToolTip(text);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), text, this);
}

bool ImpactChart::event(QEvent *event)
{
    // Off the bars the chart has nothing to say: the window's own tool tip stays away.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    return QChartView::event(event);
}

QSize ImpactChart::sizeHint() const { return {400, 300}; }

QSize ImpactChart::minimumSizeHint() const
{
    const int h = fontMetrics().height();
    return {h * 10, h * 6};
}

void ImpactChart::clear()
{
    values_.clear();
    marks_.clear();
    bars_->remove(0, bars_->count());
    resetZoom();
    FitOnRelease = true;
    fitAll();
}

void ImpactChart::showRow(const QByteArray &impacts, int numberImp)
{
    const QList<Impact> list = ReadImpacts(impacts, numberImp);
    values_.clear();
    marks_.clear();
    bars_->remove(0, bars_->count());
    // The bar series places its bars at 0, 1, 2 … on the bottom axis; impact i + 1 goes to
    // place i + 1, so place 0 holds an empty bar that is never seen.
    QList<qreal> heights{0.0};
    QList<int> marked;
    for (const Impact &impact : list) {
        const double v = RoundToStep(static_cast<double>(impact.value), 0.1);
        values_.append(v);
        marks_.append(impact.marked);
        // A value that is not a number has no height to draw; the place stays empty.
        heights.append(std::isfinite(v) ? v : 0.0);
        if (impact.marked)
            marked.append(static_cast<int>(values_.size()));
    }
    if (!values_.isEmpty()) {
        bars_->append(heights);
        bars_->selectBars(marked);
    }
    resetZoom();
    FitOnRelease = true;
    fitAll();
}

QColor ImpactChart::barColor(int i) const { return marks_.at(i) ? kMarked : kOrdinary; }

double ImpactChart::leftMin() const { return left_->min(); }
double ImpactChart::leftMax() const { return left_->max(); }
double ImpactChart::bottomMin() const { return bottom_->min(); }
double ImpactChart::bottomMax() const { return bottom_->max(); }
QColor ImpactChart::leftLabelsColor() const { return left_->labelsColor(); }
QColor ImpactChart::bottomLabelsColor() const { return bottom_->labelsColor(); }
QRectF ImpactChart::plotRect() const { return chart_->plotArea(); }

bool ImpactChart::setAxisMin(QValueAxis *axis, double v)
{
    if (!drawable(v, axis->max()))
        return false;
    applyRange(axis, v, axis->max());
    return true;
}

bool ImpactChart::setAxisMax(QValueAxis *axis, double v)
{
    if (!drawable(axis->min(), v))
        return false;
    applyRange(axis, axis->min(), v);
    return true;
}

void ImpactChart::applyRange(QValueAxis *axis, double min, double max)
{
    // The axis lays out its ticks the moment its range changes, with the step it has then: a step
    // that must grow grows first, or a wide new range would get millions of ticks.
    const double step = tickStep(axis, min, max);
    if (step > axis->tickInterval())
        axis->setTickInterval(step);
    axis->setRange(min, max);
}

void ImpactChart::resetZoom()
{
    if (!chart_->isZoomed())
        return;
    // The range before the zoom comes back with the steps of the zoomed one, and Qt resets the
    // axes one after the other, announcing ranges as it goes: a step wider than any range, held
    // until the reset is over, keeps the axes from laying out a tick per zoomed step.
    for (QValueAxis *axis : {left_, bottom_})
        axis->setTickInterval(4 * kAxisLimit);
    holdTicks_ = true;
    chart_->zoomReset();
    holdTicks_ = false;
    updateTicks();
}

bool ImpactChart::zoomIsDrawable(const QRectF &band) const
{
    const QPointF a = chart_->mapToValue(toChart(band.topLeft()), series_);
    const QPointF b = chart_->mapToValue(toChart(band.bottomRight()), series_);
    return drawable(std::min(a.x(), b.x()), std::max(a.x(), b.x())) &&
           drawable(std::min(a.y(), b.y()), std::max(a.y(), b.y()));
}

chartscale::Range ImpactChart::fittedRange(const QValueAxis *axis) const
{
    if (axis == left_)
        return fitted(values_);
    return values_.isEmpty() ? fitted({}) : fitted({1.0, static_cast<double>(values_.size())});
}

chartscale::Range ImpactChart::automaticBottomRange() const
{
    // Each bar in a slot of its own, the first and the last at the plot's edges.
    if (values_.isEmpty())
        return {kEmptyMin, kEmptyMax};
    return {0.5, static_cast<double>(values_.size()) + 0.5};
}

// Sets one bound of an axis to its fitted value, first the opposite bound where the axis would
// otherwise refuse it, so that no step ever asks for a minimum above the maximum (or one the
// chart cannot draw). A bottom axis that still scales by itself shows its automatic range.
void ImpactChart::fitAxis(QValueAxis *axis, Bound bound)
{
    if (axis == bottom_ && bottomAutomatic_) {
        const Range r = automaticBottomRange();
        applyRange(bottom_, r.min, r.max);
        return;
    }
    const Range r = fittedRange(axis);
    if (bound == Bound::Upper) {
        if (!drawable(axis->min(), r.max))
            setAxisMin(axis, r.min);
        setAxisMax(axis, r.max);
    } else {
        if (!drawable(r.min, axis->max()))
            setAxisMax(axis, r.max);
        setAxisMin(axis, r.min);
    }
}

void ImpactChart::SetOptimalTopMarginToLeftAxis() { fitAxis(left_, Bound::Upper); }
void ImpactChart::SetOptimalBottomMarginToLeftAxis() { fitAxis(left_, Bound::Lower); }
void ImpactChart::SetOptimalLeftMarginToBottomAxis() { fitAxis(bottom_, Bound::Lower); }
void ImpactChart::SetOptimalRightMarginToBottomAxis() { fitAxis(bottom_, Bound::Upper); }

void ImpactChart::fitAll()
{
    SetOptimalTopMarginToLeftAxis();
    SetOptimalBottomMarginToLeftAxis();
    SetOptimalLeftMarginToBottomAxis();
    SetOptimalRightMarginToBottomAxis();
}

double ImpactChart::tickStep(const QValueAxis *axis, double min, double max) const
{
    const QRectF plot = chart_->plotArea();
    const QFontMetricsF fm(left_->labelsFont());
    // Room for a label and as much again between neighbours.
    if (axis == left_)
        return chartscale::tickStep(min, max, plot.height() / (fm.height() * 2.0), 0.1);
    return chartscale::tickStep(min, max, plot.width() / (fm.horizontalAdvance(QStringLiteral("0000")) * 1.5), 1.0);
}

void ImpactChart::updateTicks(QValueAxis *axis)
{
    if (holdTicks_)
        return;
    axis->setTickInterval(tickStep(axis, axis->min(), axis->max()));
}

void ImpactChart::updateTicks()
{
    updateTicks(left_);
    updateTicks(bottom_);
}

QPoint ImpactChart::toChart(const QPointF &viewportPos) const
{
    return chart_->mapFromScene(mapToScene(viewportPos.toPoint())).toPoint();
}

void ImpactChart::mousePressEvent(QMouseEvent *event)
{
    ChartMouseDown(event->button(), toChart(event->position()));
    QChartView::mousePressEvent(event);
}

void ImpactChart::mouseMoveEvent(QMouseEvent *event)
{
    ChartMouseMove(toChart(event->position()));
    QChartView::mouseMoveEvent(event);
}

void ImpactChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // Qt's own right click zooms out one step; here it undoes the zoom altogether.
        ChartUndoZoom();
        event->accept();
        return;
    }
    ChartMouseUp(event->button());
    if (event->button() == Qt::LeftButton) {
        // A rectangle smaller than a line of text is a slip of the hand, not a zoom; one that
        // would leave a range the chart cannot draw is refused.
        auto *band = findChild<QRubberBand *>();
        const int least = fontMetrics().height();
        if (band && band->isVisible() &&
            (band->width() < least || band->height() < least || !zoomIsDrawable(QRectF(band->geometry()))))
            band->hide();
    }
    QChartView::mouseReleaseEvent(event);
}

void ImpactChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a double click is a press as well.
    if (event->button() == Qt::LeftButton)
        ChartDblClick();
    ChartMouseDown(event->button(), toChart(event->position()));
    QChartView::mouseDoubleClickEvent(event);
}

void ImpactChart::ChartMouseDown(Qt::MouseButton button, QPoint p)
{
    if (button != Qt::LeftButton)
        return;
    LastMouseX = p.x();
    LastMouseY = p.y();
    const QRectF plot = chart_->plotArea();
    const double x = p.x(), y = p.y();
    if (y > plot.bottom() && x > plot.left() && x < plot.right())
        PressZone = 2;
    else if (x < plot.left() && y > plot.top() && y <= plot.bottom())
        PressZone = 1;
    else
        PressZone = 0;

    if (PressZone == 1) {
        const double max = left_->max(), min = left_->min();
        const double yv = max - (y - plot.top()) / plot.height() * (max - min);
        if (yv > max)
            AxisDrag = 0;
        else if (yv > (max + min) / 2)
            AxisDrag = 3;
        else if (yv > min)
            AxisDrag = 4;
        else
            AxisDrag = 0;
    } else if (PressZone == 2) {
        bottomAutomatic_ = false; // the operator takes over the bottom axis
        const double max = bottom_->max(), min = bottom_->min();
        const double xv = min + (x - plot.left()) / plot.width() * (max - min);
        AxisDrag = xv < (max + min) / 2 ? 1 : 2;
    } else {
        AxisDrag = 0;
    }
    colourLabels();
}

void ImpactChart::ChartMouseMove(QPoint p)
{
    const QRectF plot = chart_->plotArea();
    const int dx = p.x() - LastMouseX;
    const int dy = p.y() - LastMouseY;
    if (p.x() >= plot.left() && p.x() < plot.right() && p.y() >= plot.top() && p.y() < plot.bottom())
        return;
    LastMouseX = p.x();
    LastMouseY = p.y();
    const double w = chart_->size().width();
    const double h = chart_->size().height();
    if (w <= 0 || h <= 0)
        return;
    // A step that would carry a bound past the opposite one is refused; the drag stops there.
    switch (AxisDrag) {
    case 1: {
        const double max = bottom_->max(), min = bottom_->min();
        setAxisMin(bottom_, min - (max - min) * (dx / w));
        break;
    }
    case 2: {
        const double max = bottom_->max(), min = bottom_->min();
        setAxisMax(bottom_, max - (max - min) * (dx / w));
        break;
    }
    case 3: {
        const double max = left_->max(), min = left_->min();
        setAxisMax(left_, max + (max - min) * (dy / h));
        break;
    }
    case 4: {
        const double max = left_->max(), min = left_->min();
        setAxisMin(left_, min + (max - min) * (dy / h));
        break;
    }
    default:
        break;
    }
}

void ImpactChart::ChartMouseUp(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    if (AxisDrag == 1 || AxisDrag == 2) {
        if (FitOnRelease) {
            FitOnRelease = false;
            if (AxisDrag == 1)
                SetOptimalLeftMarginToBottomAxis();
            else
                SetOptimalRightMarginToBottomAxis();
        }
        AxisDrag = 0;
    } else if (AxisDrag == 3 || AxisDrag == 4) {
        if (FitOnRelease) {
            FitOnRelease = false;
            if (AxisDrag == 3)
                SetOptimalTopMarginToLeftAxis();
            else
                SetOptimalBottomMarginToLeftAxis();
        }
        AxisDrag = 0;
    }
    colourLabels();
}

void ImpactChart::ChartDblClick() { FitOnRelease = true; }

void ImpactChart::ChartUndoZoom()
{
    resetZoom();
    fitAll();
}

void ImpactChart::setDark(bool dark)
{
    followPalette_ = false;
    dark_ = dark;
    applyColours();
}

void ImpactChart::changeEvent(QEvent *event)
{
    QChartView::changeEvent(event);
    if (followPalette_ && !applyingColours_
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        const QPalette &pal = palette();
        const bool dark = pal.color(QPalette::WindowText).lightness() > pal.color(QPalette::Window).lightness();
        if (dark != dark_) {
            dark_ = dark;
            applyColours();
        }
    }
}

void ImpactChart::applyColours()
{
    applyingColours_ = true;
    if (dark_) {
        chart_->setBackgroundBrush(verticalGradient(QColor(38, 38, 38), QColor(64, 64, 64)));
        chart_->setBackgroundPen(Qt::NoPen);
    } else {
        chart_->setBackgroundBrush(verticalGradient(kWallBottom, Qt::white));
        chart_->setBackgroundPen(Qt::NoPen);
    }
    chart_->setBackgroundVisible(true);
    // The back wall stays light in both cases, so that blue and red read the same.
    chart_->setPlotAreaBackgroundBrush(verticalGradient(kWallBottom, Qt::white));
    chart_->setPlotAreaBackgroundPen(QPen(dark_ ? kGrid : kAxisLine, 1));
    chart_->setPlotAreaBackgroundVisible(true);
    for (QValueAxis *axis : {left_, bottom_}) {
        axis->setLinePenColor(dark_ ? QColor(200, 200, 200) : kAxisLine);
        axis->setGridLineColor(kGrid);
        // The titles sit on the surround, as the labels do, and take their colour.
        axis->setTitleBrush(dark_ ? QColor(230, 230, 230) : QColor(Qt::black));
    }
    colourLabels();
    applyingColours_ = false;
}

void ImpactChart::colourLabels()
{
    const QColor normal = dark_ ? QColor(230, 230, 230) : QColor(Qt::black);
    left_->setLabelsColor(AxisDrag == 3 || AxisDrag == 4 ? kDragged : normal);
    bottom_->setLabelsColor(AxisDrag == 1 || AxisDrag == 2 ? kDragged : normal);
}

} // namespace skeram
