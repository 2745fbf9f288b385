/*
 * Tests the archive PDF report: its page layout, how rows and statistics are split into pages, the
 * column titles and page numbers on each page, text wrapping, and statistics in the unit shown.
 * Each test fills an ArchiveTable with sample rows and gives it titles. It then either asks
 * ArchiveReport::paginate for a page plan, using a QPdfWriter that writes to /dev/null, or writes
 * a real PDF with writeReportPdf into a temporary directory. Written PDFs are read back through
 * the external pdftotext and pdfinfo programs, so both must be found on the PATH. The planned
 * pages are then checked against the text found on each printed page.
 */
#include "ArchiveSamples.h"
#include "support/TitledTable.h"
#include "archive/DisplayFormat.h"
#include "archive/Report.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace skeram;
using namespace skeram::test;

namespace {

// The heading and the two words the report puts around page numbers. Tests look for "Страница N из
// M" built from them, and for the heading on the first page only.
const ReportTexts kTexts{QStringLiteral("Архив измерений 01.02.2024 10:00:00"), QStringLiteral("Страница "),
                         QStringLiteral("из ")};

// The text of one page (1-based) of a PDF file, or of all pages.
QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args;
    // -f and -l limit the output to one page. A page of 0 leaves them out, so all pages are read.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // -layout keeps a row's cells on one output line, and "-" sends the text to standard output.
    args << QStringLiteral("-layout") << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    // After a 60-second timeout the test is marked failed, and whatever output was read is still
    // returned.
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(p.waitForFinished(60000));
    // mid(6) skips the six characters of "Pages:". If no such line appears, for example when the
    // tool is missing, the result is -1.
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// Rows of one object, so that the statistics after them take a few lines.
std::vector<ArchiveRow> oneObject(std::vector<ArchiveRow> rows)
{
    // With a single object name and number, the statistics hold only the whole set and one object
    // line.
    for (ArchiveRow &r : rows) {
        r.object = QStringLiteral("Объект");
        r.nObject = 1;
    }
    return rows;
}

// How many rows of sample data make three pages on the writer's paper.
int rowsForThreePages()
{
    ArchiveTable t;
    t.replaceAll(oneObject(sampleRows(400)));
    titled(t);
    // This writer only measures pages and keeps no file.
    QPdfWriter writer(QStringLiteral("/dev/null"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    ArchiveReport::applyPageLayout(writer);
    ArchiveReport report(t, identity(t.size()), kTexts);
    const auto &pages = report.paginate(writer);
    // The rows of the first two pages plus half of the third, so the table ends partway down page
    // three. For example, pages of 30, 32 and 32 rows give 30 + 32 + 16 = 78. The 400 rows must
    // fill at least three pages for pages[2] to exist.
    return pages[0].rowCount + pages[1].rowCount + pages[2].rowCount / 2;
}

} // namespace

TEST(Report, PageLayoutIsLandscapeWithItsMargins)
{
    QPdfWriter writer(QStringLiteral("/dev/null"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    ArchiveReport::applyPageLayout(writer);
    const QPageLayout layout = writer.pageLayout();
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    // The left margin is 20 mm and the other three are 10 mm.
    EXPECT_DOUBLE_EQ(m.left(), 20);
    EXPECT_DOUBLE_EQ(m.top(), 10);
    EXPECT_DOUBLE_EQ(m.right(), 10);
    EXPECT_DOUBLE_EQ(m.bottom(), 10);
}

TEST(Report, EmptyTableIsOnePageWithTitleAndColumnTitles)
{
    ArchiveTable t;
    titled(t);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    QString error;
    int pages = 0;
    // An empty table needs an empty order. The pages out-value is checked against what pdfinfo
    // reports.
    ASSERT_TRUE(writeReportPdf(pdf, t, {}, kTexts, &error, &pages)) << error.toStdString();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(kTexts.heading)) << text.toStdString();
    // Column titles may break across lines, so each word is looked for on its own.
    for (const char *title : {"Дата", "Объект", "Материал", "Прочность,", "Класс", "прочности"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title;
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из 1")));
}

TEST(Report, ColumnTitlesOnEveryPageAndPageNumbers)
{
    const int n = rowsForThreePages();
    ArchiveTable t;
    t.replaceAll(oneObject(sampleRows(n)));
    titled(t);
    // The grid's order: last row first.
    std::vector<int> order = identity(n);
    std::reverse(order.begin(), order.end());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    QString error;
    int pages = 0;
    ASSERT_TRUE(writeReportPdf(pdf, t, order, kTexts, &error, &pages)) << error.toStdString();
    ASSERT_EQ(pages, 3);
    ASSERT_EQ(pdfPages(pdf), 3);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const QString text = pdfText(pdf, p);
        EXPECT_TRUE(text.contains(QStringLiteral("Материал")));
        EXPECT_TRUE(text.contains(QStringLiteral("№ Объекта")));
        EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из 3").arg(p))) << text.toStdString();
        // The report heading appears on the first page only.
        EXPECT_EQ(text.contains(kTexts.heading), p == 1);
    }
    // Rows in the order given, none lost or repeated: the numbers of column 1, page by page.
    std::vector<int> seen;
    for (int p = 1; p <= 3; ++p)
        for (const QString &line : pdfText(pdf, p).split(u'\n')) {
            // Table rows start with their number and contain a class such as "B 15". Lines without
            // a "B", such as page numbers, are skipped. With n = 78 and the reversed order, seen
            // must be 78, 77, …, 1.
            const QString first = line.trimmed().section(u' ', 0, 0);
            bool ok = false;
            const int v = first.toInt(&ok);
            if (ok && line.contains(QStringLiteral("B")))
                seen.push_back(v);
        }
    std::vector<int> expected;
    for (int i = n; i >= 1; --i)
        expected.push_back(i);
    EXPECT_EQ(seen, expected);
}

TEST(Report, LongTextsWrapAndTheRowGrows)
{
    // Rows without a date, so that only the texts under test can take a second line.
    ArchiveRow plain = sampleRow(1);
    // Without a date, the date cell cannot take a second line.
    plain.dateTime = QDateTime();
    plain.object = QStringLiteral("Дом");
    plain.material = QStringLiteral("Бетон");
    ArchiveRow wrapped = plain;
    wrapped.cls = QStringLiteral("Класс прочности");
    wrapped.object = QStringLiteral("Железобетонный");

    QPdfWriter writer(QStringLiteral("/dev/null"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    ArchiveReport::applyPageLayout(writer);
    auto firstPageRows = [&](const ArchiveRow &r) {
        ArchiveTable t;
        t.replaceAll(std::vector<ArchiveRow>(100, r));
        titled(t);
        ArchiveReport report(t, identity(100), kTexts);
        return report.paginate(writer).front().rowCount;
    };
    const int plainRows = firstPageRows(plain), wrappedRows = firstPageRows(wrapped);
    // Wrapped rows take more height, so fewer fit on a page. With 40 plain rows, 26 wrapped rows
    // pass (26·3/2 = 39 < 40) but 27 fail (40 is not greater than 40).
    EXPECT_GT(plainRows, wrappedRows * 3 / 2) << plainRows << " " << wrappedRows;

    ArchiveTable t;
    t.replaceAll({plain, wrapped});
    titled(t);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("wrap.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(pdf, t, {0, 1}, kTexts, &error)) << error.toStdString();
    // The table, before the statistics (whose first column takes whole names).
    const QString text = pdfText(pdf).section(QStringLiteral("Статистика"), 0, 0);
    // "Железобетонный" is wider than its column and breaks inside the word.
    EXPECT_FALSE(text.contains(QStringLiteral("Железобетонный")));
    // The first part of the broken word is still printed.
    EXPECT_TRUE(text.contains(QStringLiteral("Железобетон")));
}

// After the table, the statistics: the whole set and each object, once each, the section's
// titles at the top of every page it runs over, and every page counted in "Страница N из M".
TEST(Report, StatisticsFollowTheTableAndAreCounted)
{
    ArchiveTable t;
    t.replaceAll(sampleRows(60)); // 29 objects of two or three rows: every one indicative
    titled(t);
    QPdfWriter probe(QStringLiteral("/dev/null"));
    probe.setPageSize(QPageSize(QPageSize::A4));
    ArchiveReport::applyPageLayout(probe);
    ArchiveReport layout(t, identity(60), kTexts);
    const std::vector<ArchiveReport::Page> planned = layout.paginate(probe);
    // One line for the whole set plus one for each of the 29 objects.
    ASSERT_EQ(layout.statisticsLines().size(), 30u);
    int statisticsPages = 0;
    for (const ArchiveReport::Page &p : planned)
        statisticsPages += p.hasStatistics() ? 1 : 0;
    ASSERT_GE(statisticsPages, 2) << "the section runs over a page break";
    // The last planned page holds statistics only.
    EXPECT_FALSE(planned.back().tableHeader) << "a page of statistics only carries no table titles";

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("stats.pdf"));
    QString error;
    int pages = 0;
    ASSERT_TRUE(writeReportPdf(pdf, t, identity(60), kTexts, &error, &pages)) << error.toStdString();
    ASSERT_EQ(pages, static_cast<int>(planned.size()));
    ASSERT_EQ(pdfPages(pdf), pages);
    QString all;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const QString text = pdfText(pdf, p);
        all += text;
        EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %2").arg(p).arg(pages))) << text.toStdString();
        const ArchiveReport::Page &page = planned[static_cast<size_t>(p - 1)];
        // "Характеристическая" belongs to the statistics titles, so it appears exactly on pages
        // that carry statistics.
        EXPECT_EQ(text.contains(QStringLiteral("Характеристическая")), page.hasStatistics());
        EXPECT_EQ(text.contains(QStringLiteral("Материал")), page.tableHeader);
    }
    // Across all pages, the section title, the whole-set line and the note each appear once.
    EXPECT_EQ(all.count(QStringLiteral("Статистика (Прочность, МПа)")), 1);
    EXPECT_EQ(all.count(QStringLiteral("Все строки")), 1);
    for (int k = 0; k < 29; ++k)
        EXPECT_EQ(all.count(QStringLiteral("Объект %1 (%1) ").arg(k)), 1) << k;
    EXPECT_EQ(all.count(QStringLiteral("* ориентировочно: меньше 6 значений")), 1);
    // The whole set's figures as the core gives them, rounded and formatted as shown.
    const QString whole = all.section(QStringLiteral("Все строки"), 1).section(u'\n', 0, 0).simplified();
    const StrengthStats s = describeRows(t, identity(60), Unit::MPa);
    QStringList figures;
    for (const StatColumn c : statisticsColumns(layout.statisticsLines()))
        figures << cellText(c, s, DisplayFormat::system());
    // Each figure must match the core's statistics, formatted the way the report shows them.
    EXPECT_EQ(whole, figures.join(u' ')) << whole.toStdString();
}

TEST(Report, StatisticsInTheUnitShown)
{
    std::vector<ArchiveRow> rows = sampleRows(8);
    // The shown strengths are rewritten in kgf/cm² to match the unit given to the report.
    for (ArchiveRow &r : rows)
        r.reliability = reliabilityFor(r.mpa, Unit::Kgf);
    ArchiveTable t;
    t.replaceAll(rows);
    titled(t);
    t.setTitle(F_Reliability, QStringLiteral("Прочность, кгс/см2"));
    ReportTexts texts = kTexts;
    texts.unit = Unit::Kgf;
    ArchiveReport report(t, identity(8), texts);
    EXPECT_EQ(report.statisticsHeading(), QStringLiteral("Статистика (Прочность, кгс/см2)"));
    const StrengthStats kgf = describeRows(t, identity(8), Unit::Kgf);
    EXPECT_EQ(report.statisticsLines().front().stats.mean, kgf.mean);
    // A mean above 200 shows the figures are on the kgf/cm² scale rather than in MPa.
    EXPECT_GT(kgf.mean, 200.0);
}
