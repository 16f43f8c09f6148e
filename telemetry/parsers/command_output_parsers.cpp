#include "telemetry/parsers/command_output_parsers.h"

#include <QStringList>

#include <cmath>

namespace tc {

namespace {

std::optional<double> finiteNumber(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

QStringList words(const QString& line) { return line.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

}  // namespace

LoadAverages parseLoadAverageOutput(const QString& output)
{
    QString text = output;
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    std::vector<double> numbers;
    for (const QString& piece : words(text)) {
        if (auto v = finiteNumber(piece)) numbers.push_back(*v);
    }
    if (numbers.size() < 3) return {};
    return {numbers[0], numbers[1], numbers[2]};
}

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
    const QStringList columns = words(lines[header]);
    const qsizetype in = columns.indexOf(QStringLiteral("Ibytes"));
    const qsizetype out = columns.indexOf(QStringLiteral("Obytes"));
    if (in < 0 || out < 0) return {};
    const qsizetype last = std::max(in, out);
    InterfaceTotals totals;
    for (qsizetype i = header + 1; i < lines.size(); ++i) {
        const QStringList pieces = words(lines[i]);
        if (pieces.size() <= last) continue;
        if (pieces[0].startsWith(QStringLiteral("lo"))) continue;
        totals.received += finiteNumber(pieces[in]).value_or(0);
        totals.sent += finiteNumber(pieces[out]).value_or(0);
    }
    return totals;
}

std::vector<ProcessUsage> parsePsProcessList(const QString& output, const RunningApplications& apps)
{
    std::vector<ProcessUsage> result;
    for (const QString& rawLine : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Trim spaces and tabs only.
        qsizetype begin = 0, end = rawLine.size();
        auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (begin < end && blank(rawLine[begin])) ++begin;
        while (end > begin && blank(rawLine[end - 1])) --end;
        if (begin == end) continue;
        const QString line = rawLine.mid(begin, end - begin);
        // First piece, a run of spaces, second piece, one space, then the rest as it is.
        const qsizetype firstEnd = line.indexOf(QLatin1Char(' '));
        if (firstEnd < 0) continue;
        qsizetype secondBegin = firstEnd;
        while (secondBegin < line.size() && line[secondBegin] == QLatin1Char(' ')) ++secondBegin;
        const qsizetype secondEnd = line.indexOf(QLatin1Char(' '), secondBegin);
        if (secondBegin >= line.size() || secondEnd < 0) continue;
        const QString pidText = line.left(firstEnd);
        const QString rssText = line.mid(secondBegin, secondEnd - secondBegin);
        const QString path = line.mid(secondEnd + 1);
        bool pidOk = false;
        const qint32 pid = pidText.toInt(&pidOk, 10);
        const auto rss = finiteNumber(rssText);
        if (!pidOk || !rss) continue;
        const QString name = path.section(QLatin1Char('/'), -1);
        const double value = *rss / 1024.0;
        if (!(value > 1.0)) continue;
        result.push_back(
            makeProcessUsage(pid, name, value, QStringLiteral("MB"), std::nullopt, classifyProcess(name, pid, apps)));
    }
    sortProcessesByValue(result);
    return result;
}

}  // namespace tc
