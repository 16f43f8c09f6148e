#include "network/firewall/filter_rule_store.h"

#include "core/format.h"
#include "core/logger.h"
#include "network/firewall/filter_channel.h"
#include "platform/clock.h"
#include "platform/main_executor.h"
#include "platform/paths.h"
#include "platform/serial_queue.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace tc {

namespace {

LogMetadata fileMeta(const QString& path) { return LogMetadata{{QStringLiteral("path"), path}}; }

}  // namespace

void postToMain(std::function<void()> fn) { MainExecutor::post(std::move(fn)); }
void runOnQueue(SerialQueue& queue, std::function<void()> fn) { queue.async(std::move(fn)); }

FilterRulesWriter::~FilterRulesWriter() = default;

FilterRuleStore::FilterRuleStore(QString folder, const Clock& clock, FilterRulesWriter& writer)
    : folder_(std::move(folder)), clock_(clock), writer_(writer),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("com.tesmircontrol.firewallrules"), QoS::userInitiated))
{}

FilterRuleStore::~FilterRuleStore() = default;

FilterRuleStore& FilterRuleStore::shared()
{
    static UnixRulesWriter* writer = new UnixRulesWriter(UnixRulesWriter::Settings{});
    static FilterRuleStore* store = new FilterRuleStore(QString::fromLatin1(kDefaultFolder), Clock::system(), *writer);
    return *store;
}

QString FilterRuleStore::filePath() const { return folder_ + QLatin1Char('/') + QLatin1String(kFileName); }

SerialQueue& FilterRuleStore::queue() { return *queue_; }

double FilterRuleStore::now() const { return fmt::toReferenceSeconds(clock_.now()); }

std::vector<FilterRule> FilterRuleStore::load()
{
    std::lock_guard guard(lock_);
    return loadLocked();
}

bool FilterRuleStore::lastReadWasDamaged()
{
    std::lock_guard guard(lock_);
    loadLocked();
    return cacheDamaged_;
}

std::vector<FilterRule> FilterRuleStore::loadLocked()
{
    const QString path = filePath();
    const std::optional<FileTime> mtime = fileModificationTime(path);
    if (mtime && cacheMtime_ && *mtime == *cacheMtime_) return cache_;

    cache_.clear();
    cacheMtime_ = mtime;
    cacheDamaged_ = false;
    const TrustedRead read = readTrustedFile(path, getuid(), kMaxRulesFileBytes);
    if (read.status == TrustedRead::Status::untrusted || read.status == TrustedRead::Status::tooLarge) {
        TesmirLogger::shared().warning(
            LogCategory::network, QStringLiteral("Firewall rules file not read: it ") + read.problem, fileMeta(path));
        return cache_;
    }
    if (read.status != TrustedRead::Status::ok) return cache_;

    RulesDecodeResult decoded = decodeRules(read.bytes);
    if (decoded.damaged()) {
        cacheDamaged_ = true;
        LogMetadata meta = fileMeta(path);
        meta[QStringLiteral("skipped")] = QString::number(decoded.skipped);
        TesmirLogger::shared().error(LogCategory::network,
                                     decoded.unreadable ? QStringLiteral("Firewall rules file is not a rule list")
                                                        : QStringLiteral("Firewall rules skipped: they do not read"),
                                     std::nullopt, meta);
    }
    cache_ = std::move(decoded.rules);
    return cache_;
}

RuleSaveResult FilterRuleStore::save(const std::vector<FilterRule>& rules)
{
    std::lock_guard guard(lock_);
    return saveLocked(rules);
}

RuleSaveResult FilterRuleStore::saveLocked(const std::vector<FilterRule>& rules)
{
    if (rules.size() > kMaxRules)
        return {RuleSaveResult::Status::refused,
                LookedUpText("firewall.rules.tooMany", {LookedUpText::arg(qint64(kMaxRules))})};
    const std::optional<QByteArray> data = encodeRules(rules);
    if (!data) return {RuleSaveResult::Status::failed, LookedUpText("firewall.rules.notEncoded")};
    if (data->size() > kMaxRulesFileBytes)
        return {RuleSaveResult::Status::refused,
                LookedUpText("firewall.rules.tooLarge",
                             {LookedUpText::arg(qint64(data->size())), LookedUpText::arg(qint64(kMaxRulesFileBytes))})};
    if (!QFileInfo(folder_).isDir())
        return {RuleSaveResult::Status::notInstalled,
                LookedUpText("firewall.rules.notInstalled", {LookedUpText::arg(folder_)})};

    const QString path = filePath();
    RuleSaveResult result = writer_.replaceRules(*data);
    if (!result.ok()) {
        LogMetadata meta = fileMeta(path);
        meta[QStringLiteral("reason")] = result.message.english();
        TesmirLogger::shared().error(LogCategory::network, QStringLiteral("Firewall rules could not be saved"),
                                     std::nullopt, meta);
        return result;
    }
    cache_ = rules;
    cacheMtime_ = fileModificationTime(path);
    cacheDamaged_ = false;
    return {};
}

RuleSaveResult FilterRuleStore::add(const FilterRule& rule)
{
    if (!rule.hasCondition()) return {RuleSaveResult::Status::refused, LookedUpText("firewall.rules.needsCondition")};
    std::lock_guard guard(lock_);
    std::vector<FilterRule> rules = loadLocked();
    rules.push_back(rule);
    return saveLocked(rules);
}

RuleSaveResult FilterRuleStore::remove(const QUuid& id)
{
    std::lock_guard guard(lock_);
    std::vector<FilterRule> rules = loadLocked();
    const auto before = rules.size();
    std::erase_if(rules, [&](const FilterRule& r) { return r.id == id; });
    if (rules.size() == before) return {};
    return saveLocked(rules);
}

namespace {

bool isAppBlockRule(const FilterRule& r, const QString& name)
{
    return r.action == FilterRule::Action::block && r.appName && canonicalText(*r.appName) == canonicalText(name) &&
           !r.host && !r.port;
}

bool isHostBlockRule(const FilterRule& r, const QString& host)
{
    return r.action == FilterRule::Action::block && r.host && canonicalHost(*r.host) == canonicalHost(host) &&
           !r.appName && !r.port;
}

}  // namespace

bool FilterRuleStore::isAppBlocked(const QString& appName)
{
    const auto rules = load();
    return std::any_of(rules.begin(), rules.end(), [&](const FilterRule& r) { return isAppBlockRule(r, appName); });
}

bool FilterRuleStore::isHostBlocked(const QString& host)
{
    const auto rules = load();
    return std::any_of(rules.begin(), rules.end(), [&](const FilterRule& r) { return isHostBlockRule(r, host); });
}

RuleSaveResult FilterRuleStore::toggleAppBlock(const QString& appName)
{
    std::lock_guard guard(lock_);
    std::vector<FilterRule> rules = loadLocked();
    auto it = std::find_if(rules.begin(), rules.end(), [&](const FilterRule& r) { return isAppBlockRule(r, appName); });
    if (it != rules.end()) {
        rules.erase(it);
    } else {
        FilterRule rule = FilterRule::make(FilterRule::Action::block, appName, std::nullopt, now());
        if (!rule.hasCondition())
            return {RuleSaveResult::Status::refused, LookedUpText("firewall.rules.needsCondition")};
        rules.push_back(std::move(rule));
    }
    return saveLocked(rules);
}

RuleSaveResult FilterRuleStore::toggleHostBlock(const QString& host)
{
    std::lock_guard guard(lock_);
    std::vector<FilterRule> rules = loadLocked();
    auto it = std::find_if(rules.begin(), rules.end(), [&](const FilterRule& r) { return isHostBlockRule(r, host); });
    if (it != rules.end()) {
        rules.erase(it);
    } else {
        FilterRule rule = FilterRule::make(FilterRule::Action::block, std::nullopt, host, now());
        if (!rule.hasCondition())
            return {RuleSaveResult::Status::refused, LookedUpText("firewall.rules.needsCondition")};
        rules.push_back(std::move(rule));
    }
    return saveLocked(rules);
}

}  // namespace tc
