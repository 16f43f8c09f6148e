#include "telemetry/parsers/netstat_pmset_parsers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tc {

namespace {

std::optional<double> finiteColumn(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QStringList columnsOf(const QString& line) { return line.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

}  // namespace

InterfaceTotals parseNetstatInterfaceTotals(const QString& output)
{
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("Name"))) {
            header = i;
            break;
        }
    }
    if (header < 0) return {};
    const QStringList columns = columnsOf(lines[header]);
    const qsizetype in = columns.indexOf(QStringLiteral("Ibytes"));
    const qsizetype out = columns.indexOf(QStringLiteral("Obytes"));
    if (in < 0 || out < 0) return {};
    const qsizetype last = std::max(in, out);
    InterfaceTotals totals;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QStringList pieces = columnsOf(lines[i]);
        if (pieces.size() <= last) continue;
        if (pieces[0].startsWith(QStringLiteral("lo"))) continue;
        totals.received += finiteColumn(pieces[in]).value_or(0);
        totals.sent += finiteColumn(pieces[out]).value_or(0);
    }
    return totals;
}

PowerMode powerModeFromPmsetOutput(const QString& output)
{
    if (output.contains(QStringLiteral("lowpowermode 1"))) return PowerMode::lowPower;
    if (output.contains(QStringLiteral("highpowermode 1"))) return PowerMode::highPerformance;
    return PowerMode::balanced;
}

}  // namespace tc
