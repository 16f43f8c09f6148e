#include "telemetry/records/process_records.h"

#include "core/format.h"

#include <algorithm>
#include <cmath>

namespace tc {

QString rawText(ProcessType type)
{
    switch (type) {
    case ProcessType::userApp: return QStringLiteral("User App");
    case ProcessType::systemDaemon: return QStringLiteral("System");
    case ProcessType::helper: return QStringLiteral("Helper");
    case ProcessType::unknown: break;
    }
    return QStringLiteral("Unknown");
}

std::optional<ProcessType> processTypeFromRawText(const QString& text)
{
    for (auto type : {ProcessType::userApp, ProcessType::systemDaemon, ProcessType::helper, ProcessType::unknown}) {
        if (rawText(type) == text) return type;
    }
    return std::nullopt;
}

QString ProcessUsage::formattedValue() const
{
    const QString dash = QString(QChar(0x2014));
    if (!value || !std::isfinite(*value)) return dash;
    const double v = *value;
    if (unit == QStringLiteral("%")) {
        const int decimals = (v > 0 && v < 1) ? 1 : 0;
        return fmt::fixed(v, decimals) + QStringLiteral(" %");
    }
    const auto whole = fmt::truncToInt64(v);
    if (!whole) return dash;
    return QString::number(*whole) + QLatin1Char(' ') + unit;
}

ProcessUsage makeProcessUsage(qint32 pid, QString name, std::optional<double> value, QString unit,
                              std::optional<LookedUpText> unavailableReason, ProcessType processType)
{
    ProcessUsage usage;
    usage.pid = pid;
    usage.name = std::move(name);
    usage.value = value;
    usage.unit = std::move(unit);
    usage.unavailableReason = std::move(unavailableReason);
    usage.processType = processType;
    return usage;
}

void sortProcessesByValue(std::vector<ProcessUsage>& list)
{
    auto key = [](const ProcessUsage& p) {
        if (!p.value || std::isnan(*p.value)) return 0.0;
        return *p.value;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const ProcessUsage& a, const ProcessUsage& b) { return key(a) > key(b); });
}

std::optional<QString> RunningApp::uptimeText(const QDateTime& now) const
{
    if (!launchDate) return std::nullopt;
    qint64 s = launchDate->secsTo(now);
    if (s < 0) s = 0;
    const qint64 m = (s % 3600) / 60;
    if (s < 3600) return QString::number(m) + QStringLiteral("m");
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number(m) + QStringLiteral("m");
}

bool RunningApp::launchedBefore(const RunningApp& a, const RunningApp& b)
{
    if (!a.launchDate) return false;
    if (!b.launchDate) return true;
    return *a.launchDate < *b.launchDate;
}

QString rawText(StartupItem::StartupSource source)
{
    using S = StartupItem::StartupSource;
    switch (source) {
    case S::loginItem: return QStringLiteral("Login Item");
    case S::launchAgent: return QStringLiteral("Launch Agent");
    case S::launchDaemon: return QStringLiteral("Launch Daemon");
    case S::helperTool: break;
    }
    return QStringLiteral("Helper Tool");
}

std::optional<StartupItem::StartupSource> startupSourceFromRawText(const QString& text)
{
    using S = StartupItem::StartupSource;
    for (auto s : {S::loginItem, S::launchAgent, S::launchDaemon, S::helperTool}) {
        if (rawText(s) == text) return s;
    }
    return std::nullopt;
}

qint64 countEnabledStartupItems(const std::vector<StartupItem>& items)
{
    return std::count_if(items.begin(), items.end(), [](const StartupItem& i) { return i.isEnabled; });
}

}  // namespace tc
