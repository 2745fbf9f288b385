// The grid's stored layout (columns, row height, the detail pane's share) and the placing of the
// splitter between the grid and its detail pane.
#include "archive/ArchiveGrid.h"

#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/StatisticsPanel.h"
#include "lang/IniFile.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace skeram {

// The integer third of the splitter's height for the chart, plus the hinted heights of the tab bar
// and figures; for 600 px, a 25 px tab bar and 60 px of figures: 200 + 85 = 285.
int ArchiveGrid::leastDetailHeight(int splitterHeight) const
{
    // A third for the chart itself, plus the tab bar and the figures under it.
    const int overhead = detail_->tabBar()->sizeHint().height() + impactFigures_->sizeHint().height();
    return splitterHeight / 3 + overhead;
}

void ArchiveGrid::setDetailShare(double share)
{
    // NaN or infinity keeps the stored share; any other share is clamped, so 0.9 becomes 0.75.
    if (!std::isfinite(share))
        return;
    detailShare_ = std::clamp(share, 0.0, kMostDetailShare);
    placeSplitter();
}

void ArchiveGrid::placeSplitter()
{
    // Without the handle's width the two sizes fill the panes exactly; before the splitter has a
    // height nothing is placed, though the share is already stored.
    const int h = splitter_->height() - splitter_->handleWidth();
    if (h <= 0)
        return;
    // The rounded share is raised to the least height and then capped at three quarters; the cap
    // comes last, so it wins over a larger least height. With h = 600 and a least height of 285,
    // share 0.1 gives 285 and share 0.75 gives 450.
    int detail = std::max(static_cast<int>(h * detailShare_ + 0.5), leastDetailHeight(h));
    detail = std::min(detail, h - h / 4);
    splitter_->setSizes({h - detail, detail});
}

// Stops at the first failed write and returns false; keys already written stay.
bool ArchiveGrid::saveLayout(IniFile &ini, const QString &section) const
{
    const QHeaderView *h = view_->horizontalHeader();
    for (int c = 0; c < ArchiveFieldCount; ++c) {
        const QString key = QStringLiteral("DBGridEh.") + QString::fromLatin1(archiveFields()[static_cast<size_t>(c)].name);
        int sort = 0;
        // 1 ascending, 2 descending, 0 for a column without the sort indicator.
        if (h->sortIndicatorSection() == c)
            sort = h->sortIndicatorOrder() == Qt::AscendingOrder ? 1 : 2;
        const QString value = QStringLiteral("%1,%2,%3,%4")
                                  .arg(view_->isColumnHidden(c) ? 0 : view_->columnWidth(c))
                                  .arg(h->visualIndex(c))
                                  .arg(view_->isColumnHidden(c) ? 0 : 1)
                                  .arg(sort);
        if (!ini.writeString(section, key, value))
            return false;
    }
    // Lines per row is always written as 1; the share goes in rounded thousandths, so 0.5 is
    // stored as 500.
    return ini.writeString(section, QStringLiteral("(Default)"),
                           QStringLiteral("%1,1").arg(view_->verticalHeader()->defaultSectionSize())) &&
           ini.writeInteger(section, QStringLiteral("DetailShare"), static_cast<int>(detailShare_ * 1000 + 0.5));
}

void ArchiveGrid::restoreLayout(const IniFile &ini, const QString &section)
{
    // A missing key gives an empty list, and one part that is not an integer discards the whole
    // key.
    auto numbers = [&](const QString &key) {
        QList<int> out;
        for (const QString &part : ini.readString(section, key, QString()).split(u',', Qt::SkipEmptyParts)) {
            int v = 0;
            if (!IniFile::parseInteger(part.trimmed(), v))
                return QList<int>();
            out << v;
        }
        return out;
    };
    // The detail pane's share in thousandths; anything else keeps the default.
    int share = 0;
    // 0 or more than 1000 is ignored; setDetailShare still caps what passes at 0.75.
    if (IniFile::parseInteger(ini.readString(section, QStringLiteral("DetailShare"), QString()).trimmed(), share) &&
        share > 0 && share <= 1000)
        setDetailShare(share / 1000.0);
    const QList<int> def = numbers(QStringLiteral("(Default)"));
    // Heights outside 12..200 px are ignored; the frozen column gets the same height so its rows
    // line up with the grid's.
    if (!def.isEmpty() && def[0] >= 12 && def[0] <= 200) {
        view_->verticalHeader()->setDefaultSectionSize(def[0]);
        frozen_->verticalHeader()->setDefaultSectionSize(def[0]);
    }
    // Without a proxy only the share and the row height are restored.
    if (!proxy_)
        return;
    // Column widths become the weights the grid shares its width by; the sort marker sorts.
    bool anyWidth = false;
    for (int c = 0; c < kVisibleFieldCount; ++c) {
        const QList<int> v = numbers(QStringLiteral("DBGridEh.") + QString::fromLatin1(archiveFields()[static_cast<size_t>(c)].name));
        if (v.size() < 4)
            continue;
        // A width of 1..9999 becomes the column's weight and turns the automatic weights off; the
        // 0 of a hidden column changes nothing.
        if (v[0] > 0 && v[0] < 10000) {
            weights_[static_cast<size_t>(c)] = v[0];
            anyWidth = true;
            autoWeights_ = false;
        }
        // Each column with a stored marker sorts the view, so the last such column gives the
        // order.
        if (v[3] == 1 || v[3] == 2)
            view_->sortByColumn(c, v[3] == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
    if (anyWidth)
        fitColumns();
}

} // namespace skeram
