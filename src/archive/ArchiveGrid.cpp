#include "archive/ArchiveGrid.h"

#include "archive/ArchiveProxy.h"
#include "archive/ImpactChart.h"

namespace skeram {

ArchiveGrid::ArchiveGrid(QWidget *parent) : QWidget(parent), chart_(new ImpactChart(this)) {}

void ArchiveGrid::setProxy(ArchiveProxy *proxy) { proxy_ = proxy; }

} // namespace skeram
