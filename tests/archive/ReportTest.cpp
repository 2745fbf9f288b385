#include "ArchiveSamples.h"
#include "archive/Report.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace skeram;
using namespace skeram::test;

namespace {

const ReportTexts kTexts{QStringLiteral("Архив измерений 01.02.2024 10:00:00"), QStringLiteral("Страница "),
                         QStringLiteral("из ")};

void titled(ArchiveTable &t)
{
    const char *titles[] = {"№", "Дата", "Прочность, МПа", "Класс прочности", "Кол-во ударов", "Объект", "№ Объекта", "Материал"};
    for (int c = 0; c < kVisibleFieldCount; ++c)
        t.setTitle(c, QString::fromUtf8(titles[c]));
}

std::vector<int> identity(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = i;
    return v;
}

// The text of one page (1-based) of a PDF file, or of all pages.
QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << QStringLiteral("-layout") << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(p.waitForFinished(60000));
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// How many rows of sample data make three pages on the writer's paper.
int rowsForThreePages()
{
    ArchiveTable t;
    t.replaceAll(sampleRows(400));
    titled(t);
    QPdfWriter writer(QStringLiteral("/dev/null"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    ArchiveReport::applyPageLayout(writer);
    ArchiveReport report(t, identity(t.size()), kTexts);
    const auto &pages = report.paginate(writer);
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
    ASSERT_TRUE(writeReportPdf(pdf, t, {}, kTexts, &error, &pages)) << error.toStdString();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(kTexts.heading)) << text.toStdString();
    for (const char *title : {"Дата", "Объект", "Материал", "Прочность,", "Класс", "прочности"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(title))) << title;
    EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из 1")));
}

TEST(Report, ColumnTitlesOnEveryPageAndPageNumbers)
{
    const int n = rowsForThreePages();
    ArchiveTable t;
    t.replaceAll(sampleRows(n));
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
        EXPECT_EQ(text.contains(kTexts.heading), p == 1);
    }
    // Rows in the order given, none lost or repeated: the numbers of column 1, page by page.
    std::vector<int> seen;
    for (int p = 1; p <= 3; ++p)
        for (const QString &line : pdfText(pdf, p).split(u'\n')) {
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
    EXPECT_GT(plainRows, wrappedRows * 3 / 2) << plainRows << " " << wrappedRows;

    ArchiveTable t;
    t.replaceAll({plain, wrapped});
    titled(t);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("wrap.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(pdf, t, {0, 1}, kTexts, &error)) << error.toStdString();
    const QString text = pdfText(pdf);
    // "Железобетонный" is wider than its column and breaks inside the word.
    EXPECT_FALSE(text.contains(QStringLiteral("Железобетонный")));
    EXPECT_TRUE(text.contains(QStringLiteral("Железобетон")));
}
