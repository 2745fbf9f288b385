#pragma once
// The printed report of the archive table, painted on any paged device (a printer, the print
// preview, a PDF file): landscape, margins 20 mm left and 10 mm elsewhere; the title once at the
// top of the first page; the column titles framed at the top of every page of the table; one
// framed row per table row, every cell as tall as the tallest wrapped text of its row; after the
// table, the statistics section (the whole set and each object, in the same fonts and frames,
// its own titles at the top of every page it runs over); "page N of M" at the bottom right of
// every page, the section's pages counted in. Sizes are in report units of 1/96 inch, as the
// layout was drawn.

#include "archive/ArchiveTable.h"
#include "archive/StatisticsSummary.h"
#include "archive/Units.h"
#include "lang/TextHolders.h"

#include <QDateTime>
#include <QFont>
#include <QPageLayout>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;

namespace skeram {

struct ReportTexts {
    QString heading; // archive title, a blank and the date and time of the report
    QString pageOf0; // before the page number ("Страница ")
    QString pageOf1; // before the page count ("из ")
    TMesStatistics statistics = builtInStatisticsTexts(); // the statistics section's texts
    Unit unit = Unit::MPa; // of the strength column, which the statistics are figured in
};

// The texts of the main window's and the statistics holders, with the heading dated now.
ReportTexts reportTexts(const TMes &mes, const TMesStatistics &statistics, Unit unit,
                        const QDateTime &now = QDateTime::currentDateTime());

// Called as the pages are painted: pages done and the page count.
using ReportProgress = std::function<void(int done, int total)>;

class ArchiveReport {
public:
    // Report units.
    static constexpr double kTitleHeight = 30;
    static constexpr double kBandHeight = 20; // column titles, rows and footer at their smallest
    static constexpr double kColumnWidth = 110;
    static constexpr double kGapX = 2; // text inside its frame
    static constexpr double kGapY = 1;
    static constexpr double kLeftMarginMm = 20;
    static constexpr double kMarginMm = 10;
    static constexpr double kSectionGap = 20;        // between the table and the statistics
    static constexpr double kLeastStatColumn = 60;   // a figure column of the statistics
    static constexpr double kLeastLabelColumn = 150; // the statistics' first column

    struct Page {
        bool tableHeader = true; // the table's column titles head the page
        int firstRow = 0;        // index into the order
        int rowCount = 0;
        bool statisticsHeading = false; // the statistics section starts on this page
        int firstLine = 0;              // index into the statistics lines
        int lineCount = 0;
        bool hasStatistics() const { return statisticsHeading || lineCount > 0; }
    };

    // order: source rows of table in the order of the grid.
    ArchiveReport(const ArchiveTable &table, std::vector<int> order, ReportTexts texts);

    // Landscape with the report's margins, on the device's paper.
    static void applyPageLayout(QPagedPaintDevice &device);

    // Breaks the rows into pages for the device's page (first pass).
    const std::vector<Page> &paginate(QPaintDevice &device);
    // Paints every page (both passes). Returns the page count; 0, with *error, when the device
    // cannot be painted on.
    int print(QPagedPaintDevice &device, QString *error = nullptr, const ReportProgress &progress = {});

    const std::vector<Page> &pages() const { return pages_; }
    QString footerText(int page, int pageCount) const;
    // The statistics section: the whole set, then each object; its heading.
    const std::vector<StatisticsLine> &statisticsLines() const { return lines_; }
    QString statisticsHeading() const;

    QFont titleFont() const;
    QFont headerFont() const;
    QFont cellFont() const;

private:
    struct Metrics;
    double textHeight(const Metrics &m, const QFont &font, const QString &text, bool bold, double width) const;
    double rowHeight(const Metrics &m, int orderIndex) const;
    double headerHeight(const Metrics &m) const;
    // The statistics table: its columns' widths, its titles' height, each line's height.
    void layOutStatistics(const Metrics &m);
    QString statisticsCell(int line, int column) const;

    const ArchiveTable &table_;
    std::vector<int> order_;
    ReportTexts texts_;
    std::array<QString, kVisibleFieldCount> titles_;
    std::vector<Page> pages_;
    std::vector<double> rowHeights_; // device pixels, per order index, from the last paginate

    std::vector<StatisticsLine> lines_;
    std::vector<StatColumn> statColumns_;
    QStringList statTitles_;           // the label column's, then the figures'
    std::vector<double> statWidths_;   // device pixels, from the last paginate
    std::vector<double> lineHeights_;
    double statHeaderHeight_ = 0;
};

// The report of table as a PDF file, replaced atomically; on A4 with the report's page layout
// unless a page layout is given (the one the print preview was set up with).
bool writeReportPdf(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
                    const ReportTexts &texts, QString *error, int *pageCount = nullptr,
                    const QPageLayout &pageLayout = QPageLayout(), const ReportProgress &progress = {});

} // namespace skeram
