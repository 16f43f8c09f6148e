#pragma once

// The growth chart: used space of the recorded points as a line over a shaded area, the dashed trend line from
// the first to the last point, dates below (abbreviated month and day in the system locale) and whole "GB"
// (2^30 bytes) on the left. Redrawn in place; recoloured when the appearance changes.

#include "storage/growth/growth_types.h"
#include "ui/design/ds_widget.h"

#include <QLocale>

#include <optional>
#include <vector>

class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;

namespace tc {

// The x labels' pattern for a locale: abbreviated month and day in the order of the locale's short date.
QString monthDayFormat(const QLocale& locale);

class GrowthChart : public DSWidget {
    Q_OBJECT
public:
    explicit GrowthChart(QWidget* parent = nullptr, QLocale locale = QLocale::system());

    void setData(const std::vector<StorageDataPoint>& points, const std::optional<StorageDataPoint>& trendStart,
                 const std::optional<StorageDataPoint>& trendEnd, const QString& growthText);

    // For tests.
    int pointCount() const;
    int trendPointCount() const;
    QStringList yLabels() const;
    QString xFormat() const;

protected:
    void appearanceChanged() override;

private:
    void recolor();

    QChart* chart_;
    QChartView* view_;
    QLineSeries* line_;
    QLineSeries* zero_;
    QAreaSeries* area_;
    QLineSeries* trend_;
    QDateTimeAxis* x_;
    QCategoryAxis* y_;
};

}  // namespace tc
