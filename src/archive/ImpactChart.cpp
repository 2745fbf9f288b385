#include "archive/ImpactChart.h"

namespace skeram {

ImpactChart::ImpactChart(QWidget *parent) : QWidget(parent) {}

void ImpactChart::showRow(const QByteArray &, int) {}

} // namespace skeram
