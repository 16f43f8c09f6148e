#include "app/shell/defaults_problems.h"

#include "platform/defaults.h"

#include <QRegularExpression>

namespace tc {

DefaultsProblemEntry defaultsProblemEntry(const QString& problem)
{
    // The store's texts quote the key: Could not store "k": ..., Refused to store ... under "k".
    static const QRegularExpression quotedKey(QStringLiteral("\"([^\"]*)\""));
    const QRegularExpressionMatch match = quotedKey.match(problem);
    if (match.hasMatch()) {
        // The reason is the store's own text around the key (it never holds the value).
        QString reason = problem.mid(match.capturedEnd());
        while (reason.startsWith(QLatin1Char(':')) || reason.startsWith(QLatin1Char(' '))) reason.remove(0, 1);
        if (reason.isEmpty()) reason = problem.left(match.capturedStart()).trimmed();
        return {QStringLiteral("User defaults write failed"),
                LogMetadata{{QStringLiteral("key"), match.captured(1)}, {QStringLiteral("reason"), reason}}};
    }
    return {QStringLiteral("User defaults problem"), LogMetadata{{QStringLiteral("detail"), problem}}};
}

void reportDefaultsProblemsTo(UserDefaults& defaults, TesmirLogger& logger)
{
    TesmirLogger* target = &logger;
    defaults.setProblemReporter([target](const QString& problem) {
        const DefaultsProblemEntry entry = defaultsProblemEntry(problem);
        target->error(LogCategory::app, entry.message, std::nullopt, entry.metadata);
    });
}

}  // namespace tc
