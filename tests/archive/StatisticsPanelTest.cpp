// The statistics panel beside the impact chart and the impact figures under it, in the grid, as
// the operator works it: search, selection, unit, number format, one computation per change.
#include "ArchiveSamples.h"
#include "archive/ArchiveGrid.h"
#include "archive/ArchiveProxy.h"
#include "archive/DisplayFormat.h"
#include "archive/StatisticsPanel.h"
#include "lang/TextHolders.h"
#include "support/TestEnv.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <numeric>

using namespace skeram;
using namespace skeram::test;

namespace {

QByteArray impactList(const std::vector<std::pair<float, bool>> &impacts)
{
    QByteArray b(300, '\0');
    for (size_t i = 0; i < impacts.size(); ++i) {
        qToLittleEndian(std::bit_cast<quint32>(impacts[i].first), b.data() + 20 * i + 8);
        b[static_cast<qsizetype>(20 * i + 17)] = impacts[i].second ? 1 : 0;
    }
    return b;
}

ArchiveRow row(int n, const char *object, int nObject, double mpa)
{
    ArchiveRow r = sampleRow(n);
    r.object = QString::fromUtf8(object);
    r.nObject = nObject;
    r.mpa = mpa;
    r.reliability = mpa;
    r.material = QStringLiteral("Бетон");
    r.numberImp = 0;
    r.impacts = QByteArray(300, '\0');
    return r;
}

class Panel : public ::testing::Test {
protected:
    void SetUp() override
    {
        retranslateStatistics(0); // no language file: the built-in Russian texts
        rows = {row(1, "Балка", 1, 20.0), row(2, "Плита", 2, 30.0), row(3, "Балка", 1, 22.0), row(4, "Плита", 2, 31.0),
                row(5, "Плита", 2, 35.0), row(6, "Балка", 1, 24.0), row(7, "Плита", 2, 36.0), row(8, "Плита", 2, 40.0),
                row(9, "Плита", 2, 41.0), row(10, "Плита", 2, 45.0)};
        table.replaceAll(rows);
        for (int c = 0; c < kVisibleFieldCount; ++c)
            table.setTitle(c, QStringLiteral("T%1").arg(c));
        table.setTitle(F_Reliability, QStringLiteral("Прочность, МПа"));
        grid.setProxy(&proxy);
        grid.retranslateDetail();
        grid.resize(1000, 700);
        grid.show();
        grid.detailTabs()->setCurrentWidget(grid.statistics());
        settle();
    }
    StatisticsPanel *panel() const { return grid.statistics(); }
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !panel()->isPending(); }, 2000)); }
    QString cellOf(int line, const QString &title) const
    {
        const QTableWidget *t = panel()->table();
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->horizontalHeaderItem(c)->text() == title)
                return t->item(line, c)->text();
        return QStringLiteral("(no column %1)").arg(title);
    }
    std::vector<int> sourceRows(std::initializer_list<int> rs) const { return std::vector<int>(rs); }

    ProgramDir dir;
    std::vector<ArchiveRow> rows;
    ArchiveTable table;
    ArchiveProxy proxy{&table};
    ArchiveGrid grid;
};

} // namespace

// The rows shown, then each object; a search narrows both; more than one selected row adds a
// line of their own; every line holds the core's figures.
TEST_F(Panel, FollowsTheSearchTheSelectionAndTheObjects)
{
    const std::vector<StatisticsLine> &lines = panel()->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].label, QStringLiteral("Все строки"));
    EXPECT_EQ(lines[1].label, QStringLiteral("Балка (1)"));
    EXPECT_EQ(lines[2].label, QStringLiteral("Плита (2)"));
    std::vector<int> all(10);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(lines[0].stats.mean, describeRows(table, all, Unit::MPa).mean);
    EXPECT_EQ(lines[1].stats.count, 3);
    EXPECT_EQ(lines[2].stats.count, 7);
    EXPECT_EQ(panel()->table()->rowCount(), 3);
    EXPECT_EQ(cellOf(0, QStringLiteral("Кол-во")), QStringLiteral("10"));
    EXPECT_EQ(cellOf(0, QStringLiteral("Среднее")), DisplayFormat::system().fixed(lines[0].stats.mean, 1));
    EXPECT_EQ(panel()->unitLabel()->text(), QStringLiteral("Прочность, МПа"));

    // A search: only the slabs' rows.
    grid.searchEdit()->setText(QStringLiteral("Плита"));
    settle();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].label, QStringLiteral("Найденные строки"));
    EXPECT_EQ(lines[0].stats.count, 7);
    EXPECT_EQ(lines[1].label, QStringLiteral("Плита (2)"));
    grid.searchEdit()->clear();
    settle();
    ASSERT_EQ(lines.size(), 3u);

    // Three rows selected in the grid's order (its sort by strength): a line of their own.
    grid.view()->sortByColumn(F_Reliability, Qt::DescendingOrder);
    grid.view()->selectionModel()->select(QItemSelection(proxy.index(0, 0), proxy.index(2, 0)),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].label, QStringLiteral("Выделенные строки"));
    const StrengthStats top = describeRows(table, sourceRows({9, 8, 7}), Unit::MPa); // 45, 41, 40
    EXPECT_EQ(lines[1].stats.count, 3);
    EXPECT_EQ(lines[1].stats.mean, top.mean);
    EXPECT_EQ(lines[1].stats.max, 45.0);
    // The objects follow the grid's order: the slabs come first now.
    EXPECT_EQ(lines[2].label, QStringLiteral("Плита (2)"));
    // One row selected is the current row, not a set.
    grid.view()->selectionModel()->select(proxy.index(4, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    settle();
    EXPECT_EQ(lines.size(), 3u);
}

// The characteristic strength from two strengths on, marked below six, explained under the table.
TEST_F(Panel, IndicativeCharacteristicIsMarked)
{
    const StatisticsLine &beams = panel()->lines()[1]; // three strengths
    ASSERT_TRUE(beams.stats.indicative());
    EXPECT_TRUE(cellOf(1, QStringLiteral("Характеристическая прочность")).endsWith(u'*'));
    EXPECT_FALSE(cellOf(2, QStringLiteral("Характеристическая прочность")).endsWith(u'*')); // seven
    EXPECT_TRUE(panel()->note()->isVisible());
    EXPECT_TRUE(panel()->note()->text().contains(QStringLiteral("ориентировочно")));

    grid.searchEdit()->setText(QStringLiteral("Плита"));
    settle();
    EXPECT_FALSE(panel()->note()->isVisible());
}

// One keystroke, one computation, whatever signals it sends; none while the panel is not seen,
// one when it is shown again.
TEST_F(Panel, OneComputationPerChangeAndNoneWhileHidden)
{
    int before = panel()->computations();
    QTest::keyClick(grid.searchEdit(), Qt::Key_P);
    settle();
    EXPECT_EQ(panel()->computations(), before + 1);

    before = panel()->computations();
    QTest::keyClicks(grid.searchEdit(), QStringLiteral("late")); // typed quickly: one computation
    settle();
    EXPECT_EQ(panel()->computations(), before + 1);

    grid.detailTabs()->setCurrentIndex(0); // the chart
    before = panel()->computations();
    grid.searchEdit()->clear();
    QTest::qWait(3 * StatisticsPanel::kGatherMs);
    EXPECT_EQ(panel()->computations(), before);
    EXPECT_TRUE(panel()->isPending());
    grid.detailTabs()->setCurrentWidget(panel());
    EXPECT_EQ(panel()->computations(), before + 1);
    EXPECT_FALSE(panel()->isPending());
    EXPECT_EQ(panel()->lines()[0].stats.count, 10);
}

// The unit of the strength column, and the grid's number rule: under a Russian locale a decimal
// comma.
TEST_F(Panel, FiguresInTheUnitAndTheGridsNumberFormat)
{
    const DisplayFormat russian{QLocale(QLocale::Russian, QLocale::Russia)};
    panel()->setNumberFormat(&russian);
    settle();
    const QString mean = cellOf(0, QStringLiteral("Среднее"));
    EXPECT_EQ(mean, QStringLiteral("32,4")) << mean.toStdString(); // 324 / 10
    EXPECT_EQ(cellOf(1, QStringLiteral("Ст. отклонение")), QStringLiteral("2,00"));

    const double classInMPa = panel()->lines()[0].stats.classNumber;
    table.rewriteReliability([](double mpa) { return reliabilityFor(mpa, Unit::Kgf); });
    table.setTitle(F_Reliability, QStringLiteral("Прочность, кгс/см2"));
    grid.setUnit(Unit::Kgf);
    settle();
    std::vector<int> all(10);
    std::iota(all.begin(), all.end(), 0);
    const StrengthStats kgf = describeRows(table, all, Unit::Kgf);
    EXPECT_EQ(panel()->lines()[0].stats.mean, kgf.mean);
    EXPECT_GT(kgf.mean, 300.0);
    EXPECT_EQ(panel()->lines()[0].stats.classNumber, classInMPa) << "the class does not change with the unit";
    EXPECT_EQ(panel()->unitLabel()->text(), QStringLiteral("Прочность, кгс/см2"));
}

// Under the chart: the current measurement's impacts, in the unit shown, marked ones counted.
TEST_F(Panel, ImpactFiguresOfTheCurrentRow)
{
    ArchiveRow r = row(11, "Стена", 3, 35.0);
    r.impacts = impactList({{30.0f, false}, {35.0f, true}, {40.0f, false}});
    r.numberImp = 3;
    table.appendRow(r);
    const DisplayFormat russian{QLocale(QLocale::Russian, QLocale::Russia)};
    ImpactFigures *f = grid.impactFigures();
    f->setNumberFormat(&russian);
    grid.view()->setCurrentIndex(proxy.mapFromSource(table.index(10, 0)));
    using F = ImpactFigures;
    const struct {
        F::Figure figure;
        const char *mpa, *kgf;
    } cases[] = {
        {F::Count, "3", "3"},         {F::Mean, "35,0", "356,9"}, {F::Min, "30,0", "305,9"}, {F::Max, "40,0", "407,9"},
        {F::Range, "10,0", "102,0"}, {F::Cv, "14,3", "14,3"},    {F::Marked, "1", "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(f->valueText(c.figure), QString::fromLatin1(c.mpa)) << c.figure;
    grid.setUnit(Unit::Kgf);
    for (const auto &c : cases)
        EXPECT_EQ(f->valueText(c.figure), QString::fromLatin1(c.kgf)) << c.figure;

    // A row without impacts: nothing to figure.
    grid.view()->setCurrentIndex(proxy.mapFromSource(table.index(0, 0)));
    EXPECT_EQ(f->valueText(F::Count), QStringLiteral("0"));
    EXPECT_EQ(f->valueText(F::Mean), QStringLiteral("—"));
}

TEST_F(Panel, TextsFollowTheLanguage)
{
    dir.copyFromBin(QStringLiteral("ENG.ini"));
    retranslateStatistics(1);
    grid.retranslateDetail();
    settle();
    EXPECT_EQ(grid.detailTabs()->tabText(0), QStringLiteral("Impacts"));
    EXPECT_EQ(grid.detailTabs()->tabText(1), QStringLiteral("Statistics"));
    EXPECT_EQ(panel()->lines()[0].label, QStringLiteral("All rows"));
    EXPECT_EQ(panel()->table()->horizontalHeaderItem(2)->text(), QStringLiteral("Mean"));
}
