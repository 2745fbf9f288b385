#pragma once
// The archive grid: search panel, table view with a frozen first column, and the detail pane
// that shows the impact chart of the current row.

#include <QWidget>

namespace skeram {

class ArchiveProxy;
class ImpactChart;

class ArchiveGrid : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveGrid(QWidget *parent = nullptr);
    void setProxy(ArchiveProxy *proxy);
    ImpactChart *chart() const { return chart_; }

private:
    ArchiveProxy *proxy_ = nullptr;
    ImpactChart *chart_ = nullptr;
};

} // namespace skeram
