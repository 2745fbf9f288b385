#include "archive/Report.h"

#include "archive/DisplayFormat.h"
#include "lang/CheckedFile.h"
#include "lang/TextHolders.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

namespace skeram {

ReportTexts reportTexts(const TMes &mes, const QDateTime &now)
{
    return {mes.ArhivIzmereniy + u' ' + DisplayFormat::system().dateTime(now), mes.PageOf[0], mes.PageOf[1]};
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

    Metrics(QPaintDevice &d, const QFont &h, const QFont &c)
        : device(&d), unit(d.logicalDpiY() / 96.0), width(d.width()), height(d.height()),
          textWidth((kColumnWidth - 2 * kGapX) * unit), header(h), cell(c), headerMetrics(h, &d), cellMetrics(c, &d)
    {
    }
    double u(double units) const { return units * unit; }
};

namespace {

QTextOption cellOption()
{
    QTextOption option(Qt::AlignHCenter);
    // A word longer than the column (a long material name) breaks inside the word.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Lays out text in lines of width; returns the height of the lines.
double layoutLines(QTextLayout &layout, double width)
{
    layout.setTextOption(cellOption());
    layout.beginLayout();
    double y = 0;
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
}

QFont ArchiveReport::titleFont() const
{
    QFont f(QStringLiteral("Arial"), 15);
    f.setBold(true);
    return f;
}

QFont ArchiveReport::headerFont() const
{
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
    device.setPageMargins(QMarginsF(kLeftMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

QString ArchiveReport::footerText(int page, int pageCount) const
{
    return texts_.pageOf0 + QString::number(page) + u' ' + texts_.pageOf1 + QString::number(pageCount);
}

double ArchiveReport::textHeight(const Metrics &m, const QFont &font, const QString &text, bool bold) const
{
    const QFontMetricsF &fm = bold ? m.headerMetrics : m.cellMetrics;
    double lines;
    if (text.isEmpty() || fm.horizontalAdvance(text) <= m.textWidth) {
        lines = fm.height(); // the common case: one line, no layout needed
    } else {
        QTextLayout layout(text, font, m.device);
        lines = layoutLines(layout, m.textWidth);
    }
    return std::max(m.u(kBandHeight), lines + m.u(2 * kGapY));
}

double ArchiveReport::headerHeight(const Metrics &m) const
{
    double h = 0;
    for (const QString &t : titles_)
        h = std::max(h, textHeight(m, m.header, t, true));
    return h;
}

double ArchiveReport::rowHeight(const Metrics &m, int orderIndex) const
{
    const int src = order_[static_cast<size_t>(orderIndex)];
    double h = 0;
    for (int c = 0; c < kVisibleFieldCount; ++c)
        h = std::max(h, textHeight(m, m.cell, table_.displayText(src, c), false));
    return h;
}

const std::vector<ArchiveReport::Page> &ArchiveReport::paginate(QPaintDevice &device)
{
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
            page = Page{i, 0};
            y = header;
        }
        ++page.rowCount;
        y += h;
    }
    pages_.push_back(page);
    return pages_;
}

int ArchiveReport::print(QPagedPaintDevice &device, QString *error)
{
    paginate(device);
    const Metrics m(device, headerFont(), cellFont());
    const double header = headerHeight(m);
    const int pageCount = static_cast<int>(pages_.size());

    QPainter p;
    if (!p.begin(&device)) {
        if (error)
            *error = QStringLiteral("cannot paint on the printer or file");
        return 0;
    }
    QPen frame(Qt::black);
    frame.setWidthF(m.u(1));
    const double colWidth = m.u(kColumnWidth);

    auto drawCell = [&](double x, double y, double h, const QString &text, const QFont &font) {
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(x, y, colWidth, h));
        if (text.isEmpty())
            return;
        QTextLayout layout(text, font, &device);
        const double textH = layoutLines(layout, m.textWidth);
        // Centred across, and down the cell when the row is taller than this text.
        const double top = y + std::max(m.u(kGapY), (h - textH) / 2);
        layout.draw(&p, QPointF(x + m.u(kGapX), top));
    };

    for (int n = 0; n < pageCount; ++n) {
        if (n > 0 && !device.newPage()) {
            p.end();
            if (error)
                *error = QStringLiteral("cannot start page %1").arg(n + 1);
            return 0;
        }
        double y = 0;
        if (n == 0) {
            p.setFont(titleFont());
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, m.width, m.u(kTitleHeight)), Qt::AlignCenter | Qt::TextWordWrap, texts_.heading);
            y = m.u(kTitleHeight);
        }
        for (int c = 0; c < kVisibleFieldCount; ++c)
            drawCell(c * colWidth, y, header, titles_[static_cast<size_t>(c)], m.header);
        y += header;

        const Page &page = pages_[static_cast<size_t>(n)];
        for (int i = page.firstRow; i < page.firstRow + page.rowCount; ++i) {
            const double h = rowHeights_[static_cast<size_t>(i)];
            const int src = order_[static_cast<size_t>(i)];
            for (int c = 0; c < kVisibleFieldCount; ++c)
                drawCell(c * colWidth, y, h, table_.displayText(src, c), m.cell);
            y += h;
        }

        p.setFont(QFont(QStringLiteral("Arial"), 10));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, m.height - m.u(kBandHeight), m.width, m.u(kBandHeight)), Qt::AlignRight | Qt::AlignVCenter,
                   footerText(n + 1, pageCount));
    }
    p.end();
    return pageCount;
}

bool writeReportPdf(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
                    const ReportTexts &texts, QString *error, int *pageCount, const QPageLayout &pageLayout)
{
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
        if (pageLayout.isValid()) {
            writer.setPageLayout(pageLayout);
        } else {
            writer.setPageSize(QPageSize(QPageSize::A4));
            ArchiveReport::applyPageLayout(writer);
        }
        ArchiveReport report(table, order, texts);
        pages = report.print(writer, &why);
    }
    if (pages == 0) {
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
