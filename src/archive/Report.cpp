/*
 * Lays out and paints the archive report page by page: the table's visible columns in display
 * order, then a statistics section with its own column widths, and a footer on each page. paginate
 * measures every row and statistics line on the target device and stores the heights, widths and
 * Page list in members. print calls it first, then reads those members to draw exactly the splits
 * paginate chose. writeReportPdf drives this into a checked file through a PDF writer, and keeps
 * the file only when pages were produced.
 */
#include "archive/Report.h"

#include "archive/DisplayFormat.h"
#include "lang/CheckedFile.h"
#include "lang/TextHolders.h"

#include <QFontMetricsF>
#include <QStringList>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

namespace skeram {

ReportTexts reportTexts(const TMes &mes, const TMesStatistics &statistics, Unit unit, const QDateTime &now)
{
    // The heading is the archive title followed by now in the system display format; the two
    // page-of words feed footerText.
    return {mes.ArhivIzmereniy + u' ' + DisplayFormat::system().dateTime(now), mes.PageOf[0], mes.PageOf[1], statistics, unit};
}

// Device-dependent sizes of one pass.
struct ArchiveReport::Metrics {
    QPaintDevice *device;
    double unit;      // device pixels per report unit
    double width;     // of the printable area
    double height;
    double textWidth; // inside a cell's frame
    QFont header, cell;
    QFontMetricsF headerMetrics, cellMetrics;

    // A report unit is 1/96 inch at the vertical logical resolution: at 600 dpi one unit is 6.25
    // device pixels. textWidth is a column's width less a horizontal gap on each side.
    Metrics(QPaintDevice &d, const QFont &h, const QFont &c)
        : device(&d), unit(d.logicalDpiY() / 96.0), width(d.width()), height(d.height()),
          textWidth((kColumnWidth - 2 * kGapX) * unit), header(h), cell(c), headerMetrics(h, &d), cellMetrics(c, &d)
    {
    }
    double u(double units) const { return units * unit; }
};

namespace {

QTextOption cellOption(Qt::Alignment align = Qt::AlignHCenter)
{
    QTextOption option(align);
    // A word longer than the column (a long material name) breaks inside the word.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays out text in lines of width; returns the height of the lines.
double layoutLines(QTextLayout &layout, double width, Qt::Alignment align = Qt::AlignHCenter)
{
    // The option must be set before beginLayout so that it governs the line breaks.
    layout.setTextOption(cellOption(align));
    layout.beginLayout();
    double y = 0;
    // Creates lines until the text runs out, each of the given width, stacked from y = 0; the sum
    // of their heights is the block's height.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

ArchiveReport::ArchiveReport(const ArchiveTable &table, std::vector<int> order, ReportTexts texts)
    : table_(table), order_(std::move(order)), texts_(std::move(texts))
{
    for (int c = 0; c < kVisibleFieldCount; ++c)
        titles_[static_cast<size_t>(c)] = table_.title(c);
    const TMesStatistics &t = texts_.statistics;
    lines_ = wholeAndObjects(table_, order_, texts_.unit, t.AllRows);
    statColumns_ = statisticsColumns(lines_);
    // statTitles_ holds the row-label title first and one title per statistics column after it, so
    // its index c matches statColumns_[c - 1] as statisticsCell uses it.
    statTitles_ << t.Rows;
    for (const StatColumn c : statColumns_)
        statTitles_ << columnTitle(c, t);
}

QString ArchiveReport::statisticsHeading() const
{
    return texts_.statistics.Handle + QStringLiteral(" (") + table_.title(F_Reliability) + u')';
}

QString ArchiveReport::statisticsCell(int line, int column) const
{
    const StatisticsLine &l = lines_[static_cast<size_t>(line)];
    if (column == 0)
        return l.label;
    return cellText(statColumns_[static_cast<size_t>(column - 1)], l.stats, DisplayFormat::system());
}

QFont ArchiveReport::titleFont() const
{
    QFont f(QStringLiteral("Arial"), 15);
    f.setBold(true);
    return f;
}

QFont ArchiveReport::headerFont() const
{
    // The header and cell fonts differ only in weight. textHeight picks its metrics by the bold
    // flag, so the flag passed must match the font.
    QFont f(QStringLiteral("Courier New"), 12);
    f.setStyleHint(QFont::TypeWriter);
    f.setBold(true);
    return f;
}

QFont ArchiveReport::cellFont() const
{
    QFont f(QStringLiteral("Courier New"), 12);
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

void ArchiveReport::applyPageLayout(QPagedPaintDevice &device)
{
    device.setPageOrientation(QPageLayout::Landscape);
    // Static, so writeReportPdf can apply it to a writer before any report exists; the left margin
    // has its own constant.
    device.setPageMargins(QMarginsF(kLeftMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

QString ArchiveReport::footerText(int page, int pageCount) const
{
    return texts_.pageOf0 + QString::number(page) + u' ' + texts_.pageOf1 + QString::number(pageCount);
}

double ArchiveReport::textHeight(const Metrics &m, const QFont &font, const QString &text, bool bold, double width) const
{
    const QFontMetricsF &fm = bold ? m.headerMetrics : m.cellMetrics;
    double lines;
    // Text no wider than the width takes one line of the chosen metrics without a layout; empty
    // text also counts as one line.
    if (text.isEmpty() || fm.horizontalAdvance(text) <= width) {
        lines = fm.height(); // the common case: one line, no layout needed
    } else {
        QTextLayout layout(text, font, m.device);
        lines = layoutLines(layout, width);
    }
    // At least one band tall; otherwise the text's lines plus a vertical gap above and below.
    return std::max(m.u(kBandHeight), lines + m.u(2 * kGapY));
}

double ArchiveReport::headerHeight(const Metrics &m) const
{
    double h = 0;
    for (const QString &t : titles_)
        h = std::max(h, textHeight(m, m.header, t, true, m.textWidth));
    return h;
}

double ArchiveReport::rowHeight(const Metrics &m, int orderIndex) const
{
    // orderIndex is a position in display order; order_ maps it to the table's source row.
    const int src = order_[static_cast<size_t>(orderIndex)];
    double h = 0;
    for (int c = 0; c < kVisibleFieldCount; ++c)
        h = std::max(h, textHeight(m, m.cell, table_.displayText(src, c), false, m.textWidth));
    return h;
}

void ArchiveReport::layOutStatistics(const Metrics &m)
{
    const int columns = static_cast<int>(statTitles_.size());
    const double gaps = m.u(2 * kGapX + 4);
    // A figure column takes its widest value and the longest word of its title (a title wraps at
    // its blanks); the first column takes its widest label, and what is left over.
    statWidths_.assign(static_cast<size_t>(columns), 0.0);
    for (int c = 1; c < columns; ++c) {
        double w = m.u(kLeastStatColumn);
        for (const QString &word : statTitles_[c].split(u' ', Qt::SkipEmptyParts))
            w = std::max(w, m.headerMetrics.horizontalAdvance(word) + gaps);
        for (int l = 0; l < static_cast<int>(lines_.size()); ++l)
            w = std::max(w, (l == 0 ? m.headerMetrics : m.cellMetrics).horizontalAdvance(statisticsCell(l, c)) + gaps);
        statWidths_[static_cast<size_t>(c)] = w;
    }
    double figures = 0;
    for (int c = 1; c < columns; ++c)
        figures += statWidths_[static_cast<size_t>(c)];
    double label = m.headerMetrics.horizontalAdvance(statTitles_[0]) + gaps;
    for (int l = 0; l < static_cast<int>(lines_.size()); ++l)
        label = std::max(label, (l == 0 ? m.headerMetrics : m.cellMetrics).horizontalAdvance(statisticsCell(l, 0)) + gaps);
    label = std::max(label, m.u(kLeastLabelColumn));
    if (label + figures > m.width) {
        // Too wide for the page: the first column gives way first, then every figure column
        // alike (their titles then break inside words, as a long name does in the table).
        label = std::max(m.u(kLeastLabelColumn), m.width - figures);
        // When the label alone gives way enough, the scale is capped at 1 and the figure columns
        // keep their widths.
        const double scale = std::min(1.0, (m.width - label) / figures);
        for (int c = 1; c < columns; ++c)
            statWidths_[static_cast<size_t>(c)] *= scale;
    }
    statWidths_[0] = label;

    statHeaderHeight_ = 0;
    // Heights are taken only after the widths are final, wrapping each column at its width less
    // its two gaps.
    for (int c = 0; c < columns; ++c)
        statHeaderHeight_ = std::max(statHeaderHeight_, textHeight(m, m.header, statTitles_[c], true,
                                                                   statWidths_[static_cast<size_t>(c)] - m.u(2 * kGapX)));
    // The whole set's line is bold, as the titles; the objects' lines regular.
    lineHeights_.assign(lines_.size(), 0.0);
    for (int l = 0; l < static_cast<int>(lines_.size()); ++l)
        for (int c = 0; c < columns; ++c)
            lineHeights_[static_cast<size_t>(l)] =
                std::max(lineHeights_[static_cast<size_t>(l)], textHeight(m, l == 0 ? m.header : m.cell, statisticsCell(l, c), l == 0,
                                                                          statWidths_[static_cast<size_t>(c)] - m.u(2 * kGapX)));
}

const std::vector<ArchiveReport::Page> &ArchiveReport::paginate(QPaintDevice &device)
{
    // pages_ is cleared and refilled on each call, so the returned reference sees the latest
    // pagination.
    const Metrics m(device, headerFont(), cellFont());
    const double header = headerHeight(m);
    const double bottom = m.height - m.u(kBandHeight); // the footer's top
    pages_.clear();
    rowHeights_.assign(order_.size(), 0.0);

    Page page;
    double y = m.u(kTitleHeight) + header;
    for (int i = 0; i < static_cast<int>(order_.size()); ++i) {
        const double h = rowHeight(m, i);
        rowHeights_[static_cast<size_t>(i)] = h;
        // A row that does not fit goes to the next page; a page takes at least one row.
        if (y + h > bottom && page.rowCount > 0) {
            pages_.push_back(page);
            page = Page{};
            page.firstRow = i;
            // A continuation page's rows start below a table header's height; no title is counted
            // there.
            y = header;
        }
        ++page.rowCount;
        y += h;
    }

    // The statistics: the heading, the titles and the first line together, or on a new page.
    layOutStatistics(m);
    // The indicative note's band is counted into the last line's height, so a split never leaves
    // the note without its line.
    const double note = anyIndicative(lines_) ? m.u(kBandHeight) : 0;
    const int lineCount = static_cast<int>(lines_.size());
    auto lineHeight = [&](int l) { return lineHeights_[static_cast<size_t>(l)] + (l == lineCount - 1 ? note : 0); };
    const double heading = m.u(kSectionGap + kTitleHeight);
    // A page with neither rows nor a table header is not pushed; the statistics then start on that
    // page.
    if (y + heading + statHeaderHeight_ + lineHeight(0) > bottom && (page.rowCount > 0 || page.tableHeader)) {
        pages_.push_back(page);
        page = Page{};
        page.tableHeader = false;
        // A firstRow at the end of the order leaves these pages without table rows, so they start
        // at the top with y = 0.
        page.firstRow = static_cast<int>(order_.size());
        y = 0;
    }
    page.statisticsHeading = true;
    page.firstLine = 0;
    y += heading + statHeaderHeight_;
    for (int l = 0; l < lineCount; ++l) {
        const double h = lineHeight(l);
        if (y + h > bottom && page.lineCount > 0) {
            // The last line and its note do not go over alone: the line before goes with them.
            const bool carry = l == lineCount - 1 && page.lineCount > 1;
            if (carry)
                --page.lineCount;
            pages_.push_back(page);
            page = Page{};
            page.tableHeader = false;
            page.firstRow = static_cast<int>(order_.size());
            page.firstLine = carry ? l - 1 : l;
            page.lineCount = carry ? 1 : 0;
            y = statHeaderHeight_ + (carry ? lineHeight(l - 1) : 0);
        }
        ++page.lineCount;
        y += h;
    }
    // The last page is always pushed, so pages_ is never empty and a successful print draws at
    // least one page.
    pages_.push_back(page);
    return pages_;
}

int ArchiveReport::print(QPagedPaintDevice &device, QString *error, const ReportProgress &progress)
{
    paginate(device);
    // Metrics is rebuilt from the same device and fonts, so header matches the height paginate
    // counted.
    const Metrics m(device, headerFont(), cellFont());
    const double header = headerHeight(m);
    const int pageCount = static_cast<int>(pages_.size());

    QPainter p;
    // On failure nothing is drawn, error is set when one is given, and 0 pages signals the
    // failure.
    if (!p.begin(&device)) {
        if (error)
            *error = QStringLiteral("cannot paint on the printer or file");
        return 0;
    }
    QPen frame(Qt::black);
    frame.setWidthF(m.u(1));
    const double colWidth = m.u(kColumnWidth);

    auto drawCellIn = [&](double x, double y, double w, double h, const QString &text, const QFont &font, Qt::Alignment align) {
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        // The frame is drawn even for empty text, so blank cells still show their borders.
        p.drawRect(QRectF(x, y, w, h));
        if (text.isEmpty())
            return;
        QTextLayout layout(text, font, &device);
        const double textH = layoutLines(layout, w - m.u(2 * kGapX), align);
        // Across as aligned, and centred down the cell when the row is taller than this text.
        const double top = y + std::max(m.u(kGapY), (h - textH) / 2);
        layout.draw(&p, QPointF(x + m.u(kGapX), top));
    };
    auto drawCell = [&](double x, double y, double h, const QString &text, const QFont &font) {
        drawCellIn(x, y, colWidth, h, text, font, Qt::AlignHCenter);
    };
    auto drawStatisticsRow = [&](double y, double h, const QFont &font, auto textOf) {
        // Cells run left to right from x = 0, each as wide as layOutStatistics made its column;
        // the label column is left-aligned and the figures centred.
        double x = 0;
        for (int c = 0; c < static_cast<int>(statWidths_.size()); ++c) {
            const double w = statWidths_[static_cast<size_t>(c)];
            drawCellIn(x, y, w, h, textOf(c), font, c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
            x += w;
        }
    };

    for (int n = 0; n < pageCount; ++n) {
        // Every page after the first needs a new device page; if that fails, the painter is ended
        // and 0 is returned.
        if (n > 0 && !device.newPage()) {
            p.end();
            if (error)
                *error = QStringLiteral("cannot start page %1").arg(n + 1);
            return 0;
        }
        double y = 0;
        // Only the first page gets the title, matching the title height paginate counted only for
        // that page.
        if (n == 0) {
            p.setFont(titleFont());
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, m.width, m.u(kTitleHeight)), Qt::AlignCenter | Qt::TextWordWrap, texts_.heading);
            y = m.u(kTitleHeight);
        }
        const Page &page = pages_[static_cast<size_t>(n)];
        if (page.tableHeader) {
            for (int c = 0; c < kVisibleFieldCount; ++c)
                drawCell(c * colWidth, y, header, titles_[static_cast<size_t>(c)], m.header);
            y += header;
        }
        // rowHeights_ is indexed by display position, as paginate stored it, and order_ gives the
        // source row.
        for (int i = page.firstRow; i < page.firstRow + page.rowCount; ++i) {
            const double h = rowHeights_[static_cast<size_t>(i)];
            const int src = order_[static_cast<size_t>(i)];
            for (int c = 0; c < kVisibleFieldCount; ++c)
                drawCell(c * colWidth, y, h, table_.displayText(src, c), m.cell);
            y += h;
        }

        if (page.statisticsHeading) {
            // The section gap is left out when the heading opens the page.
            if (y > 0)
                y += m.u(kSectionGap);
            p.setFont(titleFont());
            p.setPen(Qt::black);
            p.drawText(QRectF(0, y, m.width, m.u(kTitleHeight)), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                       statisticsHeading());
            y += m.u(kTitleHeight);
        }
        if (page.hasStatistics()) {
            drawStatisticsRow(y, statHeaderHeight_, m.header, [&](int c) { return statTitles_[c]; });
            y += statHeaderHeight_;
            for (int l = page.firstLine; l < page.firstLine + page.lineCount; ++l) {
                const double h = lineHeights_[static_cast<size_t>(l)];
                drawStatisticsRow(y, h, l == 0 ? m.header : m.cell, [&](int c) { return statisticsCell(l, c); });
                y += h;
            }
            // The note follows only the page that ends with the final line, and only when some
            // line is indicative.
            if (page.firstLine + page.lineCount == static_cast<int>(lines_.size()) && anyIndicative(lines_)) {
                p.setFont(m.cell);
                p.setPen(Qt::black);
                p.drawText(QRectF(0, y, m.width, m.u(kBandHeight)), Qt::AlignLeft | Qt::AlignVCenter,
                           QString(QChar(kIndicativeMark)) + u' ' + texts_.statistics.Indicative);
            }
        }

        p.setFont(QFont(QStringLiteral("Arial"), 10));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, m.height - m.u(kBandHeight), m.width, m.u(kBandHeight)), Qt::AlignRight | Qt::AlignVCenter,
                   footerText(n + 1, pageCount));
        // progress reports the pages done and the total after each page.
        if (progress)
            progress(n + 1, pageCount);
    }
    p.end();
    return pageCount;
}

bool writeReportPdf(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
                    const ReportTexts &texts, QString *error, int *pageCount, const QPageLayout &pageLayout,
                    const ReportProgress &progress)
{
    // why receives print's error text, which is reported only when no pages were produced.
    QString why;
    // Every byte the PDF engine writes is checked; the file replaces the old one only when whole.
    files::CheckedFile file(path);
    if (!file.open()) {
        if (error)
            *error = file.failure().text();
        return false;
    }
    int pages = 0;
    {
        QPdfWriter writer(&file);
        writer.setTitle(texts.heading);
        writer.setCreator(QStringLiteral("skeram"));
        // A valid caller layout is taken as it is; otherwise A4 with the report's landscape
        // orientation and margins.
        if (pageLayout.isValid()) {
            writer.setPageLayout(pageLayout);
        } else {
            writer.setPageSize(QPageSize(QPageSize::A4));
            ArchiveReport::applyPageLayout(writer);
        }
        ArchiveReport report(table, order, texts);
        pages = report.print(writer, &why, progress);
    }
    if (pages == 0) {
        // Zero pages means painting failed, and the partly written file is dropped.
        file.cancel();
        if (error)
            *error = why;
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.failure().text();
        return false;
    }
    if (pageCount)
        *pageCount = pages;
    return true;
}

} // namespace skeram
