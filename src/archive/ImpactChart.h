#pragma once
// Placeholder until the impact chart is built.

#include <QWidget>

namespace skeram {

class ImpactChart : public QWidget {
    Q_OBJECT
public:
    explicit ImpactChart(QWidget *parent = nullptr);
    // Shows the bars of one measurement: its impact list and its number of impacts.
    void showRow(const QByteArray &impacts, int numberImp);
};

} // namespace skeram
