#include "cleanup/model/trash_outcome.h"

#include "core/l10n.h"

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
        parts << (f.reason.isEmpty()
                      ? f.name
                      : L10n::format(QStringLiteral("jobs.outcome.failedItem"), {L10n::arg(f.name), L10n::arg(f.reason)}));
    }
    return parts.join(QStringLiteral("; "));
}

std::optional<QString> failureReasonText(qint64 all, qint64 failures, const std::vector<TrashFailure>& named,
                                         bool partial)
{
    failures = std::max<qint64>(failures, qint64(named.size()));
    if (failures == 0 && !partial) return std::nullopt;
    all = std::max(all, failures);
    // The count first: the plural form follows how many items there were.
    const QString text = partial || failures < all
                             ? L10n::format(QStringLiteral("jobs.outcome.partlyDone"), {L10n::arg(all), L10n::arg(failures)})
                         : all == 1 ? L10n::string(QStringLiteral("jobs.outcome.nothingDoneOne"))
                                    : L10n::format(QStringLiteral("jobs.outcome.nothingDoneAll"), {L10n::arg(all)});
    if (named.empty()) return text;
    return L10n::format(QStringLiteral("jobs.outcome.naming"), {L10n::arg(text), L10n::arg(failureList(named))});
}

std::optional<QString> jobFailureReason(const TrashRunOutcome& outcome)
{
    if (outcome.failed.empty()) return std::nullopt;
    return failureReasonText(outcome.moved + qint64(outcome.failed.size()), qint64(outcome.failed.size()),
                             outcome.failed);
}

}  // namespace tc
