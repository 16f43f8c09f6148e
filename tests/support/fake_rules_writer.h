#pragma once

// The filter's part in a rules change, done by hand for the rule store's tests: the file written atomically
// (0644) into the store's folder, or the failure set in `failure`.

#include "network/firewall/filter_rule_store.h"
#include "platform/paths.h"

#include <QFile>

#include <sys/stat.h>

namespace tc::test {

class FolderRulesWriter : public FilterRulesWriter {
public:
    explicit FolderRulesWriter(QString folder) : folder_(std::move(folder)) {}

    RuleSaveResult replaceRules(const QByteArray& fileBytes) override
    {
        ++calls;
        if (failure) return *failure;
        const QString path = folder_ + QLatin1Char('/') + QLatin1String(FilterRuleStore::kFileName);
        if (!writeFileAtomically(path, fileBytes))
            return {RuleSaveResult::Status::failed,
                    LookedUpText::verbatim(QStringLiteral("cannot write %1").arg(path))};
        ::chmod(QFile::encodeName(path).constData(), 0644);
        return {};
    }

    std::optional<RuleSaveResult> failure;
    int calls = 0;

private:
    QString folder_;
};

}  // namespace tc::test
