#include "ui/screens/storage/storage_growth_chart.h"

#include "core/l10n.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/storage/storage_growth_model.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tc {

QString monthDayFormat(const QLocale& locale)
{
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = shortDate.indexOf(QLatin1Char('d'));
    const qsizetype m = shortDate.indexOf(QLatin1Char('M'));
    if (d >= 0 && m >= 0 && d < m) return QStringLiteral("d MMM");
    return QStringLiteral("MMM d");
}

GrowthChart::GrowthChart(QWidget* parent, QLocale locale) : DSWidget(parent)
{
    chart_ = new QChart;
    chart_->legend()->hide();
    chart_->setBackgroundVisible(false);
    chart_->setMargins(QMargins(0, 0, 0, 0));
    chart_->setLocalizeNumbers(true);
    chart_->setLocale(locale);

    line_ = new QLineSeries(chart_);  // the area series does not own its bounds
    line_->setName(L10n::string(QStringLiteral("storageGrowth.used")));
    zero_ = new QLineSeries(chart_);
    area_ = new QAreaSeries(line_, zero_);
    trend_ = new QLineSeries;
    trend_->setName(L10n::string(QStringLiteral("storageGrowth.trendLine")));
    chart_->addSeries(area_);
    chart_->addSeries(trend_);

    x_ = new QDateTimeAxis;
    x_->setTickCount(5);
    x_->setFormat(monthDayFormat(locale));
    y_ = new QCategoryAxis;
    y_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // Time runs from the leading edge and the scale stands at it: mirrored in a right-to-left layout.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    x_->setReverse(mirrored);
    chart_->addAxis(x_, Qt::AlignBottom);
    chart_->addAxis(y_, mirrored ? Qt::AlignRight : Qt::AlignLeft);
    for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{area_, trend_}) {
        s->attachAxis(x_);
        s->attachAxis(y_);
    }

    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setStyleSheet(QStringLiteral("background: transparent"));
    view_->setAccessibleName(L10n::string(QStringLiteral("storage.chartA11y")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    recolor();
}

void GrowthChart::setData(const std::vector<StorageDataPoint>& points,
                          const std::optional<StorageDataPoint>& trendStart,
                          const std::optional<StorageDataPoint>& trendEnd, const QString& growthText)
{
    QList<QPointF> values;
    QList<QPointF> zeros;
    double maxValue = 0;
    for (const StorageDataPoint& p : points) {
        if (!std::isfinite(p.usedGB)) continue;
        const double x = double(p.date.toMSecsSinceEpoch());
        values.append(QPointF(x, p.usedGB));
        zeros.append(QPointF(x, 0));
        maxValue = std::max(maxValue, p.usedGB);
    }
    line_->replace(values);
    zero_->replace(zeros);
    QList<QPointF> trend;
    if (trendStart && trendEnd && std::isfinite(trendStart->usedGB) && std::isfinite(trendEnd->usedGB)) {
        trend.append(QPointF(double(trendStart->date.toMSecsSinceEpoch()), trendStart->usedGB));
        trend.append(QPointF(double(trendEnd->date.toMSecsSinceEpoch()), trendEnd->usedGB));
    }
    trend_->replace(trend);
    if (!points.empty()) {
        QDateTime first = points.front().date;
        QDateTime last = points.back().date;
        if (first == last) {
            first = first.addSecs(-43200);
            last = last.addSecs(43200);
        }
        x_->setRange(first, last);
    }
    const std::vector<double> ticks = growth::yAxisTicks(maxValue);
    for (const QString& label : y_->categoriesLabels()) y_->remove(label);
    y_->setStartValue(0);
    for (double t : ticks) y_->append(growth::yAxisLabel(t), t);
    y_->setRange(0, ticks.back());
    view_->setAccessibleDescription(growthText);
}

int GrowthChart::pointCount() const { return int(line_->count()); }
int GrowthChart::trendPointCount() const { return int(trend_->count()); }
QStringList GrowthChart::yLabels() const { return y_->categoriesLabels(); }
QString GrowthChart::xFormat() const { return x_->format(); }

void GrowthChart::appearanceChanged()
{
    recolor();
    DSWidget::appearanceChanged();
}

void GrowthChart::recolor()
{
    const DSColors c = colors();
    line_->setPen(QPen(c.primary(), 2));
    area_->setPen(QPen(c.primary(), 2));
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, 1));
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, withOpacity(c.primary(), 0.30));
    gradient.setColorAt(1, withOpacity(c.primary(), 0.05));
    area_->setBrush(gradient);
    QPen dashed(withOpacity(c.textSecondary(), 0.5), 1);
    dashed.setDashPattern({5, 5});
    trend_->setPen(dashed);
    for (QAbstractAxis* axis : std::initializer_list<QAbstractAxis*>{x_, y_}) {
        axis->setLabelsColor(c.textSecondary());
        axis->setLabelsFont(DSFont::small());
        axis->setGridLineColor(withOpacity(c.border(), 0.8));
        axis->setLinePenColor(c.border());
    }
}

}  // namespace tc
