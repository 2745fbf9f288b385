// The impact chart: reading the impact list, rounding, fitted axes, bar colours and the axis
// drags, driven by mouse events on the view as the operator would.

#include "archive/ChartScale.h"
#include "archive/ImpactChart.h"
#include "archive/ImpactList.h"
#include "lang/TextHolders.h"
#include "wire/RecordLayout.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QGraphicsTextItem>
#include <QHelpEvent>
#include <QChart>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace skeram;

namespace {

// A 300-byte impact list; the bytes the chart does not read are filled with noise so that a
// wrong offset shows.
QByteArray makeList(const QList<float> &values, const QList<int> &marked = {})
{
    QByteArray list(static_cast<qsizetype>(rec::kImpactsSize), '\x5A');
    for (int i = 0; i < values.size(); ++i) {
        char *entry = list.data() + i * rec::kImpactEntrySize;
        quint32 bits;
        std::memcpy(&bits, &values[i], 4);
        qToLittleEndian<quint32>(bits, entry + rec::kImpactValue);
        entry[rec::kImpactMark] = marked.contains(i) ? '\x01' : '\0';
    }
    return list;
}

QList<float> ramp(int n)
{
    QList<float> v;
    for (int i = 0; i < n; ++i)
        v << 20.0f + static_cast<float>(i);
    return v;
}

} // namespace

TEST(RoundToStep, RoundsToTenths)
{
    struct Case {
        float value;
        double expected;
    };
    const Case cases[] = {
        {31.26f, 31.3}, {31.24f, 31.2}, {-0.26f, -0.2}, {-0.24f, -0.1}, {31.25f, 31.3}, // a half goes up
        {-0.25f, -0.2}, {0.05f, 0.1},   {0.04f, 0.0},   {35.0f, 35.0},  {0.0f, 0.0},
        {-50.0f, -49.9}, // whole negative values move a tenth toward zero
    };
    for (const Case &c : cases)
        EXPECT_NEAR(RoundToStep(static_cast<double>(c.value), 0.1), c.expected, 1e-9) << c.value;
}

TEST(RoundToStep, ValuesBeyondAnIntegerComeBackUnchanged)
{
    EXPECT_TRUE(std::isnan(RoundToStep(std::nan(""), 0.1)));
    EXPECT_EQ(RoundToStep(std::numeric_limits<double>::infinity(), 0.1), std::numeric_limits<double>::infinity());
    EXPECT_EQ(RoundToStep(1e30, 0.1), 1e30);
    EXPECT_EQ(RoundToStep(-1e30, 0.1), -1e30);
}

// The axes' scale apart from the chart: ordinary bars keep their 20 % margins, anything else is
// brought into a range the chart can draw, and the ticks stay few.
TEST(ChartScale, FitsOrdinaryBarsAsAlwaysAndAnyOthersDrawably)
{
    const struct {
        QList<double> bars;
        double min, max;
    } ordinary[] = {
        {{30.0, 35.0, 40.0}, 28.0, 42.0},
        {{35.0}, 34.0, 36.0},
        {{}, 0.0, 1.0},
        {{-49.9, -39.9}, -51.9, -37.9},
        {{1.0, 15.0}, 1.0 - 2.8, 15.0 + 2.8},
        {{std::nan(""), 30.0, std::numeric_limits<double>::infinity(), 40.0}, 28.0, 42.0},
    };
    for (const auto &c : ordinary) {
        const chartscale::Range r = chartscale::fitted(c.bars);
        EXPECT_NEAR(r.min, c.min, 1e-9);
        EXPECT_NEAR(r.max, c.max, 1e-9);
    }
    constexpr double kMax = std::numeric_limits<float>::max();
    const QList<QList<double>> extreme = {{kMax}, {-kMax}, {kMax, -kMax}, {1e16}, {1e16, 1e16 + 2}, {1e9}, {5e-324}};
    for (const QList<double> &bars : extreme) {
        const chartscale::Range r = chartscale::fitted(bars);
        EXPECT_TRUE(chartscale::drawable(r.min, r.max)) << bars.front();
        for (const double v : bars) {
            EXPECT_LE(r.min, v);
            EXPECT_GE(r.max, v);
        }
        for (const double room : {0.0, 5.0, 1e6}) {
            const double step = chartscale::tickStep(r.min, r.max, room, 0.1);
            EXPECT_LE((r.max - r.min) / step, chartscale::kMostTicks + 1) << bars.front() << " " << room;
            EXPECT_GT(r.max + step, r.max); // a step the bounds' rounding keeps
        }
    }
    EXPECT_FALSE(chartscale::drawable(1e16, 1e16 + 2));
    EXPECT_FALSE(chartscale::drawable(0, 2e39));
    EXPECT_FALSE(chartscale::drawable(1, 1));
    EXPECT_TRUE(chartscale::drawable(28, 42));
}

TEST(ReadImpacts, ReadsValueAndMarkAtTheirOffsets)
{
    const QList<Impact> got = ReadImpacts(makeList({30.5f, -1.25f, 40.0f}, {1}), 3);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].value, 30.5f);
    EXPECT_EQ(got[1].value, -1.25f);
    EXPECT_EQ(got[2].value, 40.0f);
    EXPECT_FALSE(got[0].marked);
    EXPECT_TRUE(got[1].marked);
    EXPECT_FALSE(got[2].marked);
}

TEST(ReadImpacts, CountsAndDamagedLists)
{
    const QByteArray full = makeList(ramp(15));
    EXPECT_EQ(ReadImpacts(full, 0).size(), 0);
    EXPECT_EQ(ReadImpacts(full, -3).size(), 0);
    EXPECT_EQ(ReadImpacts(full, 15).size(), 15);
    EXPECT_EQ(ReadImpacts(full, 16).size(), 15);
    EXPECT_EQ(ReadImpacts(full, 65535).size(), 15);
    EXPECT_EQ(ReadImpacts(QByteArray(), 5).size(), 0);
    EXPECT_EQ(ReadImpacts(full.left(299), 1).size(), 0);
    EXPECT_EQ(ReadImpacts(full + QByteArray(10, '\0'), 2).size(), 2);
}

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(600, 300);
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        settle();
    }

    void settle() { QCoreApplication::processEvents(); }

    void send(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QWidget *vp = chart.viewport();
        QMouseEvent e(type, pos, vp->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
        settle();
    }
    void press(QPointF p, Qt::MouseButton b = Qt::LeftButton) { send(QEvent::MouseButtonPress, p, b, b); }
    void move(QPointF p, Qt::MouseButtons held = Qt::LeftButton) { send(QEvent::MouseMove, p, Qt::NoButton, held); }
    void release(QPointF p, Qt::MouseButton b = Qt::LeftButton) { send(QEvent::MouseButtonRelease, p, b, Qt::NoButton); }

    // A point of the left-axis zone at a given value of the left axis.
    QPointF leftZoneAt(double value) const
    {
        const QRectF plot = chart.plotRect();
        const double f = (chart.leftMax() - value) / (chart.leftMax() - chart.leftMin());
        return {plot.left() - 10, plot.top() + f * plot.height()};
    }

    // A click below the plot: from then on the bottom axis is fitted, not automatic.
    void takeOverBottomAxis()
    {
        const QRectF plot = chart.plotRect();
        const QPointF below(plot.center().x(), plot.bottom() + 8);
        press(below);
        release(below);
        ASSERT_FALSE(chart.bottomAutomatic());
    }

    struct Bounds {
        double lmin, lmax, bmin, bmax;
    };
    Bounds bounds() const { return {chart.leftMin(), chart.leftMax(), chart.bottomMin(), chart.bottomMax()}; }
    void expectBounds(const Bounds &b)
    {
        EXPECT_NEAR(chart.leftMin(), b.lmin, 1e-9);
        EXPECT_NEAR(chart.leftMax(), b.lmax, 1e-9);
        EXPECT_NEAR(chart.bottomMin(), b.bmin, 1e-9);
        EXPECT_NEAR(chart.bottomMax(), b.bmax, 1e-9);
    }

    ImpactChart chart;
};

TEST_F(ChartTest, FitsBothAxesWithATwentyPercentMargin)
{
    struct Case {
        QList<float> values;
        int numberImp;
        Bounds expected;
        int bars;
    };
    const Case cases[] = {
        {{30.0f, 35.0f, 40.0f}, 3, {28.0, 42.0, 0.6, 3.4}, 3},
        {ramp(10), 10, {20.0 - 1.8, 29.0 + 1.8, -0.8, 11.8}, 10},
        // One impact: no span, so a margin of one unit either side.
        {{35.0f}, 1, {34.0, 36.0, 0.0, 2.0}, 1},
        // Nothing to fit: fixed axes.
        {{}, 0, {0.0, 1.0, 0.0, 1.0}, 0},
        // The list holds 15 entries; a larger count shows those.
        {ramp(15), 40, {20.0 - 2.8, 34.0 + 2.8, 1.0 - 2.8, 15.0 + 2.8}, 15},
    };
    takeOverBottomAxis();
    for (const Case &c : cases) {
        chart.showRow(makeList(c.values), c.numberImp);
        EXPECT_EQ(chart.barCount(), c.bars) << c.numberImp;
        expectBounds(c.expected);
    }
}

TEST_F(ChartTest, FittingReachesBoundsFarFromTheCurrentOnes)
{
    // Each new row lies wholly above or below the axes left by the previous one.
    takeOverBottomAxis();
    chart.showRow(makeList({1.0f, 2.0f}), 2);
    expectBounds({0.8, 2.2, 0.8, 2.2});
    chart.showRow(makeList({100.0f, 200.0f, 150.0f, 120.0f, 110.0f, 105.0f, 101.0f, 102.0f, 103.0f, 104.0f, 106.0f,
                            107.0f, 108.0f, 109.0f, 111.0f}),
                  15);
    expectBounds({80.0, 220.0, 1.0 - 2.8, 15.0 + 2.8});
    // Negative values come out a tenth nearer zero (-49.9, -39.9): truncation after adding half.
    chart.showRow(makeList({-50.0f, -40.0f}), 2);
    expectBounds({-51.9, -37.9, 0.8, 2.2});
}

TEST_F(ChartTest, DamagedOrEmptyListGivesAnEmptyChart)
{
    chart.showRow(makeList({30.0f, 35.0f}), 2);
    chart.showRow(makeList({30.0f, 35.0f}).left(100), 2);
    EXPECT_EQ(chart.barCount(), 0);
    expectBounds({0.0, 1.0, 0.0, 1.0});
    chart.showRow(makeList({30.0f, 35.0f}), 2);
    chart.showRow(QByteArray(), 7);
    EXPECT_EQ(chart.barCount(), 0);
    expectBounds({0.0, 1.0, 0.0, 1.0});
}

TEST_F(ChartTest, BarsAreRoundedAndColouredByTheirMark)
{
    chart.showRow(makeList({31.26f, 31.24f, 33.0f, 34.0f}, {1, 3}), 4);
    ASSERT_EQ(chart.barCount(), 4);
    EXPECT_NEAR(chart.barValue(0), 31.3, 1e-9);
    EXPECT_NEAR(chart.barValue(1), 31.2, 1e-9);
    EXPECT_EQ(chart.barColor(0), QColor(0, 0, 255));
    EXPECT_EQ(chart.barColor(1), QColor(255, 0, 0));
    EXPECT_EQ(chart.barColor(2), QColor(0, 0, 255));
    EXPECT_EQ(chart.barColor(3), QColor(255, 0, 0));
}

// Until the first press below the plot the bottom axis scales by itself, a slot per bar; the left
// axis is fitted all along. The press hands the bottom axis to the fitting and the drags.
TEST_F(ChartTest, BottomAxisScalesByItselfUntilAPressBelowThePlot)
{
    EXPECT_TRUE(chart.bottomAutomatic());
    const struct {
        QList<float> values;
        Bounds expected;
    } automatic[] = {
        {ramp(10), {20.0 - 1.8, 29.0 + 1.8, 0.5, 10.5}},
        {{30.0f, 35.0f, 40.0f}, {28.0, 42.0, 0.5, 3.5}},
        {{35.0f}, {34.0, 36.0, 0.5, 1.5}},
        {{}, {0.0, 1.0, 0.0, 1.0}},
    };
    for (const auto &c : automatic) {
        chart.showRow(makeList(c.values), static_cast<int>(c.values.size()));
        expectBounds(c.expected);
    }
    // Presses beside or inside the plot leave it automatic; a right click and an undone zoom too.
    chart.showRow(makeList(ramp(10)), 10);
    settle();
    press(leftZoneAt(25.0));
    release(leftZoneAt(25.0));
    press(chart.plotRect().center(), Qt::RightButton);
    release(chart.plotRect().center(), Qt::RightButton);
    EXPECT_TRUE(chart.bottomAutomatic());
    expectBounds({20.0 - 1.8, 29.0 + 1.8, 0.5, 10.5});

    takeOverBottomAxis();
    chart.showRow(makeList(ramp(10)), 10);
    expectBounds({20.0 - 1.8, 29.0 + 1.8, -0.8, 11.8});
    chart.showRow(makeList({30.0f, 35.0f, 40.0f}), 3);
    expectBounds({28.0, 42.0, 0.6, 3.4});
}

// The axes carry titles from the language holders; a hovered bar names the impact, its value with
// the locale's decimal mark and its mark; the axis numbers use the same decimal mark.
TEST_F(ChartTest, TitlesHintsAndNumbersFollowTheLanguageAndLocale)
{
    MesStatistics() = builtInStatisticsTexts();
    fillMes(builtInMainFormTexts(), Mes());
    chart.retranslate();
    EXPECT_EQ(chart.bottomTitle(), QStringLiteral("Номер удара"));
    EXPECT_EQ(chart.leftTitle(), QStringLiteral("Значение, МПа"));

    const auto axisNumbers = [&] {
        chart.grab();
        QStringList out;
        for (QGraphicsItem *item : chart.scene()->items())
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible()) {
                const QString t = text->toPlainText();
                if (!t.isEmpty() && (t[0].isDigit() || t[0] == u'-' || t[0] == QChar(0x2212)))
                    out << t;
            }
        return out;
    };
    for (const bool russian : {true, false}) {
        SCOPED_TRACE(russian);
        chart.setNumberLocale(russian ? QLocale(QLocale::Russian, QLocale::Russia) : QLocale::c());
        chart.showRow(makeList({30.1f, 30.26f, 30.5f}, {1}), 3);
        settle();
        const QString mark = russian ? QStringLiteral(",") : QStringLiteral(".");
        EXPECT_EQ(chart.barHint(0), QStringLiteral("Удар 1: 30") + mark + QStringLiteral("1 МПа, не отмечен"));
        EXPECT_EQ(chart.barHint(1), QStringLiteral("Удар 2: 30") + mark + QStringLiteral("3 МПа, отмечен"));
        EXPECT_TRUE(chart.barHint(3).isEmpty());

        // The bar set announces a hover by its place; place 0 is the empty one before impact 1.
        QBarSeries *series = qobject_cast<QBarSeries *>(chart.chart()->series().value(0));
        ASSERT_NE(series, nullptr);
        Q_EMIT series->barSets().value(0)->hovered(true, 2);
        EXPECT_EQ(chart.toolTip(), chart.barHint(1));
        Q_EMIT series->barSets().value(0)->hovered(false, 2);
        EXPECT_TRUE(chart.toolTip().isEmpty());
        // Off the bars the tool tip request stops at the chart: the window's own never shows.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), chart.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&chart, &help);
        EXPECT_TRUE(help.isAccepted());

        const QStringList numbers = axisNumbers();
        ASSERT_FALSE(numbers.isEmpty());
        bool anyFraction = false;
        for (const QString &n : numbers) {
            EXPECT_FALSE(n.contains(russian ? u'.' : u',')) << n.toStdString();
            anyFraction = anyFraction || n.contains(mark);
        }
        EXPECT_TRUE(anyFraction) << numbers.join(u' ').toStdString();
    }
    chart.setNumberLocale(QLocale::system());
}

TEST_F(ChartTest, DrawsEachBarAtItsNumberInItsColour)
{
    chart.showRow(makeList({30.0f, 35.0f, 40.0f, 38.0f, 33.0f}, {2}), 5);
    settle();
    const QImage image = chart.grab().toImage();
    if (!qEnvironmentVariableIsEmpty("SKERAM_CHART_PNG"))
        image.save(qEnvironmentVariable("SKERAM_CHART_PNG"));
    const qreal dpr = image.devicePixelRatio();
    QBarSeries *series = qobject_cast<QBarSeries *>(chart.chart()->series().value(0));
    ASSERT_NE(series, nullptr);
    for (int i = 0; i < chart.barCount(); ++i) {
        // The middle of bar i stands at x = i + 1, half way up the visible part of the bar.
        const double y = (chart.leftMin() + chart.barValue(i)) / 2;
        const QPointF at = chart.chart()->mapToPosition(QPointF(i + 1, y), series);
        EXPECT_EQ(image.pixelColor((at * dpr).toPoint()), chart.barColor(i)) << i;
        // Between two bars the wall shows.
        const QPointF gap = chart.chart()->mapToPosition(QPointF(i + 1.5, y), series);
        EXPECT_NE(image.pixelColor((gap * dpr).toPoint()), chart.barColor(i)) << i;
    }
}

// In a dark skin every text on the chart's dark surround is light, the axis titles too; back in a
// light one they are dark again.
TEST_F(ChartTest, TextsOnTheSurroundFollowTheSkinsDarkness)
{
    chart.showRow(makeList({30.0f, 35.0f, 40.0f}), 3);
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        chart.setDark(dark);
        settle();
        const int surround = chart.chart()->backgroundBrush().gradient()
                                 ? chart.chart()->backgroundBrush().gradient()->stops().first().second.lightness()
                                 : chart.chart()->backgroundBrush().color().lightness();
        for (QAbstractAxis *axis : chart.chart()->axes()) {
            const int title = axis->titleBrush().color().lightness(), labels = axis->labelsColor().lightness();
            EXPECT_GE(std::abs(title - surround), 120) << axis->titleText().toStdString();
            EXPECT_GE(std::abs(labels - surround), 120) << axis->titleText().toStdString();
        }
    }
}

TEST_F(ChartTest, DraggingTheLeftAxisTopRaisesTheMaximumThenSnapsBack)
{
    chart.showRow(makeList({30.0f, 35.0f, 40.0f}), 3);
    settle();
    EXPECT_EQ(chart.leftLabelsColor(), QColor(Qt::black));
    const QPointF start = leftZoneAt(40.0); // above the middle of 28 … 42
    press(start);
    EXPECT_EQ(chart.pressZone(), 1);
    EXPECT_EQ(chart.axisDrag(), 3);
    EXPECT_EQ(chart.leftLabelsColor(), QColor(255, 0, 0));
    EXPECT_EQ(chart.bottomLabelsColor(), QColor(Qt::black));

    const double h = chart.chart()->size().height();
    move(start + QPointF(0, h / 10));
    EXPECT_NEAR(chart.leftMax(), 42.0 + 14.0 / 10, 1e-6);
    EXPECT_NEAR(chart.leftMin(), 28.0, 1e-9);

    release(start + QPointF(0, h / 10));
    EXPECT_EQ(chart.axisDrag(), 0);
    EXPECT_EQ(chart.leftLabelsColor(), QColor(Qt::black));
    EXPECT_FALSE(chart.fitOnRelease());
    EXPECT_NEAR(chart.leftMax(), 42.0, 1e-9);

    // The next drag keeps its result.
    press(start);
    move(start + QPointF(0, h / 10));
    release(start + QPointF(0, h / 10));
    EXPECT_NEAR(chart.leftMax(), 42.0 + 14.0 / 10, 1e-6);

    // A double click arms the snap again.
    const QPointF inside = chart.plotRect().center();
    press(inside);
    release(inside);
    send(QEvent::MouseButtonDblClick, inside, Qt::LeftButton, Qt::LeftButton);
    release(inside);
    EXPECT_TRUE(chart.fitOnRelease());
    press(leftZoneAt(41.0));
    EXPECT_EQ(chart.axisDrag(), 3);
    move(leftZoneAt(41.0) + QPointF(0, h / 10));
    release(leftZoneAt(41.0) + QPointF(0, h / 10));
    EXPECT_NEAR(chart.leftMax(), 42.0, 1e-9);
}

TEST_F(ChartTest, DraggingTheBottomAxisMovesItsBounds)
{
    takeOverBottomAxis();
    chart.showRow(makeList(ramp(10)), 10);
    settle();
    const QRectF plot = chart.plotRect();
    const double w = chart.chart()->size().width();
    const QPointF leftPart(plot.left() + plot.width() / 4, plot.bottom() + 8);
    press(leftPart);
    EXPECT_EQ(chart.pressZone(), 2);
    EXPECT_EQ(chart.axisDrag(), 1);
    EXPECT_EQ(chart.bottomLabelsColor(), QColor(255, 0, 0));
    move(leftPart + QPointF(w / 5, 0));
    EXPECT_NEAR(chart.bottomMin(), -0.8 - 12.6 / 5, 1e-6);
    release(leftPart + QPointF(w / 5, 0));
    EXPECT_NEAR(chart.bottomMin(), -0.8, 1e-9);

    const QPointF rightPart(plot.right() - plot.width() / 4, plot.bottom() + 8);
    press(rightPart);
    EXPECT_EQ(chart.axisDrag(), 2);
    move(rightPart + QPointF(-w / 5, 0));
    release(rightPart + QPointF(-w / 5, 0));
    EXPECT_NEAR(chart.bottomMax(), 11.8 + 12.6 / 5, 1e-6);
}

TEST_F(ChartTest, ADragStopsBeforeCrossingTheOppositeBound)
{
    chart.showRow(makeList({30.0f, 35.0f, 40.0f}), 3);
    settle();
    const QPointF start = leftZoneAt(30.0); // below the middle: the minimum
    press(start);
    EXPECT_EQ(chart.axisDrag(), 4);
    const double h = chart.chart()->size().height();
    // Twice the chart's height would carry the minimum past the maximum.
    move(start + QPointF(0, 2 * h));
    EXPECT_NEAR(chart.leftMin(), 28.0, 1e-9);
    EXPECT_NEAR(chart.leftMax(), 42.0, 1e-9);
    EXPECT_LT(chart.leftMin(), chart.leftMax());
    release(start + QPointF(0, 2 * h));
}

TEST_F(ChartTest, InsideThePlotNothingIsDragged)
{
    chart.showRow(makeList({30.0f, 35.0f, 40.0f}), 3);
    settle();
    const Bounds before = bounds();
    const QRectF plot = chart.plotRect();
    press(plot.center());
    EXPECT_EQ(chart.pressZone(), 0);
    EXPECT_EQ(chart.axisDrag(), 0);
    EXPECT_EQ(chart.leftLabelsColor(), QColor(Qt::black));
    EXPECT_EQ(chart.bottomLabelsColor(), QColor(Qt::black));
    // A press-and-move that stays in the plot without releasing moves no bound.
    move(plot.center() + QPointF(5, 5));
    expectBounds(before);
    // A click without a rectangle zooms nothing either.
    release(plot.center() + QPointF(5, 5));
    press(plot.center());
    release(plot.center());
    expectBounds(before);
}

TEST_F(ChartTest, TheRightButtonChangesNothing)
{
    chart.showRow(makeList({30.0f, 35.0f, 40.0f}), 3);
    settle();
    const Bounds before = bounds();
    press(leftZoneAt(40.0), Qt::RightButton);
    move(leftZoneAt(40.0) + QPointF(0, 30), Qt::RightButton);
    EXPECT_EQ(chart.axisDrag(), 0);
    EXPECT_EQ(chart.leftLabelsColor(), QColor(Qt::black));
    expectBounds(before);
}

TEST_F(ChartTest, AZoomRectangleZoomsAndARightClickRefits)
{
    chart.showRow(makeList(ramp(10)), 10);
    settle();
    const Bounds fitted = bounds();
    const QRectF plot = chart.plotRect();
    const QPointF a = plot.topLeft() + QPointF(plot.width() * 0.25, plot.height() * 0.25);
    const QPointF b = plot.topLeft() + QPointF(plot.width() * 0.75, plot.height() * 0.75);
    press(a);
    move((a + b) / 2);
    move(b);
    release(b);
    EXPECT_GT(chart.bottomMin(), fitted.bmin + 1);
    EXPECT_LT(chart.leftMax(), fitted.lmax - 1);

    press(plot.center(), Qt::RightButton);
    release(plot.center(), Qt::RightButton);
    expectBounds(fitted);
}

// Any float a record or a file can carry: the chart fits and draws it in bounded time, with a
// bounded number of ticks, and its axes stay in a range it can draw.
TEST_F(ChartTest, AnyFloatIsDrawnInBoundedTimeAndSpace)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kDenormal = std::numeric_limits<float>::denorm_min();
    const QList<QList<float>> cases = {
        {1e5f},
        {1e9f},
        {-1e9f},
        {1e16f},
        {kMax},
        {-kMax},
        {kMax, -kMax},
        {kInf},
        {-kInf},
        {kNaN},
        {kDenormal, -kDenormal, std::numeric_limits<float>::min()},
        {-50.0f, -0.04f},
        {30.0f, 1e9f, 35.0f},
        {30.0f, kMax, 35.0f, kNaN, -kInf},
        {1e16f, std::nextafter(1e16f, kMax)},
        {3e38f, std::nextafter(3e38f, kMax), 3e38f},
        {1e5f, 1e9f, 1e16f, 1e20f, 1e30f, 3.4e38f, -1e5f, -1e9f, -1e16f, -1e20f, -1e30f, -3.4e38f, 0.0f, kDenormal, kNaN},
    };
    QElapsedTimer clock;
    clock.start();
    qsizetype mostItems = 0;
    for (const QList<float> &values : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>(values.begin(), values.end())));
        QElapsedTimer one;
        one.start();
        chart.showRow(makeList(values), static_cast<int>(values.size()));
        settle();
        const QImage image = chart.grab().toImage(); // lays out and paints the axes and the bars
        EXPECT_FALSE(image.isNull());
        ASSERT_EQ(chart.barCount(), values.size());

        for (const double bound : {chart.leftMin(), chart.leftMax(), chart.bottomMin(), chart.bottomMax()}) {
            EXPECT_TRUE(std::isfinite(bound));
            EXPECT_LE(std::fabs(bound), 1e39);
        }
        EXPECT_LT(chart.leftMin(), chart.leftMax());
        // Every bar that has a height lies inside the fitted left axis.
        for (int i = 0; i < chart.barCount(); ++i) {
            const double v = chart.barValue(i);
            if (std::isfinite(v)) {
                EXPECT_LE(chart.leftMin(), v) << i;
                EXPECT_GE(chart.leftMax(), v) << i;
            }
        }
        mostItems = std::max(mostItems, chart.scene()->items().size());
        // A generous bound: a hang or a tick per tenth of 1e5 would take far longer.
        EXPECT_LT(one.elapsed(), 10000);
    }
    // The ticks are bounded, so the scene holds a few hundred items whatever the values.
    EXPECT_LT(mostItems, 600);
    EXPECT_LT(clock.elapsed(), 60000);
}

// Zooming, undoing the zoom and dragging the bounds far out on rows of extreme values, then an
// ordinary row: nothing hangs, the axes stay drawable, and the ordinary row fits as always.
TEST_F(ChartTest, ZoomAndDragsOverExtremeValuesStayDrawable)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    QElapsedTimer clock;
    clock.start();
    for (const QList<float> &values : QList<QList<float>>{{kMax, -kMax}, {1e9f, 30.0f}, {1e16f}}) {
        chart.showRow(makeList(values), static_cast<int>(values.size()));
        settle();
        const QRectF plot = chart.plotRect();
        // Zoom into ever smaller rectangles: each one a tenth of the plot, ten times over.
        for (int i = 0; i < 10; ++i) {
            const QRectF p = chart.plotRect();
            const QPointF a = p.center() - QPointF(p.width() * 0.1, p.height() * 0.1);
            const QPointF b = p.center() + QPointF(p.width() * 0.1, p.height() * 0.1);
            press(a);
            move((a + b) / 2);
            move(b);
            release(b);
            chart.grab();
            EXPECT_LT(chart.leftMin(), chart.leftMax());
            EXPECT_LT(chart.bottomMin(), chart.bottomMax());
        }
        press(plot.center(), Qt::RightButton);
        release(plot.center(), Qt::RightButton);
        chart.grab();

        // The top of the left axis dragged far upward, step after step, then the bottom one down.
        const double h = chart.chart()->size().height();
        const double w = chart.chart()->size().width();
        QPointF at = leftZoneAt(chart.leftMax() - (chart.leftMax() - chart.leftMin()) * 0.1);
        press(at);
        for (int i = 0; i < 200; ++i) {
            at += QPointF(0, h);
            move(at);
        }
        release(at);
        chart.grab();
        QPointF below(plot.left() + plot.width() * 0.25, plot.bottom() + 8);
        press(below);
        for (int i = 0; i < 200; ++i) {
            below += QPointF(w, 0);
            move(below);
        }
        release(below);
        chart.grab();
        for (const double bound : {chart.leftMin(), chart.leftMax(), chart.bottomMin(), chart.bottomMax()}) {
            EXPECT_TRUE(std::isfinite(bound));
            EXPECT_LE(std::fabs(bound), 1e39);
        }
        EXPECT_LT(chart.scene()->items().size(), 600);
    }
    chart.showRow(makeList({30.0f, 35.0f, 40.0f}), 3);
    expectBounds({28.0, 42.0, 0.6, 3.4});
    EXPECT_LT(clock.elapsed(), 60000);
}
