#include "cleanup/model/trash_outcome.h"

#include <algorithm>

namespace tc {

QString failureList(const std::vector<TrashFailure>& failures, int limit)
{
    QStringList parts;
    for (const TrashFailure& f : failures) {
        if (parts.size() == limit) {
            parts << QStringLiteral("…");
            break;
        }
        parts << (f.reason.isEmpty() ? f.name : f.name + QStringLiteral(" (") + f.reason + QLatin1Char(')'));
    }
    return parts.join(QStringLiteral("; "));
}

std::optional<QString> failureReasonText(qint64 all, qint64 failures, const std::vector<TrashFailure>& named,
                                         bool partial)
{
    failures = std::max<qint64>(failures, qint64(named.size()));
    if (failures == 0 && !partial) return std::nullopt;
    all = std::max(all, failures);
    const auto items = [](qint64 n) {
        return QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
    };
    QString text = partial || failures < all
                       ? QStringLiteral("Partly done: ") + QString::number(failures) + QStringLiteral(" of ") +
                             items(all) + QStringLiteral(" failed")
                       : QStringLiteral("Nothing done: ") +
                             (all == 1 ? QStringLiteral("the item") : QStringLiteral("all ") + items(all)) +
                             QStringLiteral(" failed");
    if (!named.empty()) text += QStringLiteral(": ") + failureList(named);
    return text;
}

std::optional<QString> jobFailureReason(const TrashRunOutcome& outcome)
{
    if (outcome.failed.empty()) return std::nullopt;
    return failureReasonText(outcome.moved + qint64(outcome.failed.size()), qint64(outcome.failed.size()),
                             outcome.failed);
}

}  // namespace tc
