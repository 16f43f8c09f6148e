#include "ui/screens/network/network_services.h"

#include "core/l10n.h"
#include "ui/screens/common/host_firewall_inputs.h"

#include "network/network_baseline.h"
#include "network/network_store.h"
#include "platform/detached_start.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

namespace tc {

// ---- StoreNetworkSource ----

StoreNetworkSource::StoreNetworkSource(NetworkStore* store, NetworkBaseline* baseline, QObject* parent)
    : NetworkScreenSource(parent), store_(store), baseline_(baseline)
{
    if (store) connect(store, &NetworkStore::changed, this, &NetworkScreenSource::changed);
    if (baseline) connect(baseline, &NetworkBaseline::statusesChanged, this, &NetworkScreenSource::changed);
}

const NetworkConnectionData& StoreNetworkSource::connectionData() const
{
    return store_ ? store_->connectionData() : NetworkConnectionData::empty();
}

const LANDiscoveryData& StoreNetworkSource::lanData() const
{
    return store_ ? store_->lanData() : LANDiscoveryData::empty();
}

bool StoreNetworkSource::isLoadingConnections() const { return store_ && store_->isLoadingConnections(); }
bool StoreNetworkSource::isScanningLAN() const { return store_ && store_->isScanningLAN(); }
qint64 StoreNetworkSource::refreshCount() const { return store_ ? store_->refreshCount() : 0; }

BaselineStatuses StoreNetworkSource::baseline() const
{
    if (!baseline_) return {};
    return {baseline_->downloadBaseline(), baseline_->uploadBaseline(), baseline_->connectionsBaseline()};
}

void StoreNetworkSource::startRefresh(double intervalSeconds)
{
    if (store_) store_->startRefresh(intervalSeconds);
}

void StoreNetworkSource::stopRefresh()
{
    if (store_) store_->stopRefresh();
}

void StoreNetworkSource::scanLAN()
{
    if (store_) store_->scanLAN();
}

void StoreNetworkSource::cancelLANScan()
{
    if (store_) store_->cancelLANScan();
}

// ---- Rules ----

bool rulesBlockApp(const std::vector<FilterRule>& rules, const QString& appName)
{
    const QString name = canonicalText(appName);
    return std::any_of(rules.begin(), rules.end(), [&](const FilterRule& r) {
        return r.action == FilterRule::Action::block && r.appName && canonicalText(*r.appName) == name && !r.host &&
               !r.port;
    });
}

bool rulesBlockHost(const std::vector<FilterRule>& rules, const QString& host)
{
    const QString wanted = canonicalHost(host);
    return std::any_of(rules.begin(), rules.end(), [&](const FilterRule& r) {
        return r.action == FilterRule::Action::block && r.host && canonicalHost(*r.host) == wanted && !r.appName &&
               !r.port;
    });
}

StoreRuleAccess::StoreRuleAccess(FilterRuleStore& store, QObject* parent) : NetworkRuleAccess(parent), store_(store) {}

std::optional<QString> StoreRuleAccess::unavailableReason() const
{
    if (snapshot_.folderExists) return std::nullopt;
    return L10n::format(QStringLiteral("network.firewall.notInstalled"), {L10n::arg(store_.folder())});
}

bool StoreRuleAccess::isAppBlocked(const QString& appName) const { return rulesBlockApp(snapshot_.rules, appName); }
bool StoreRuleAccess::isHostBlocked(const QString& host) const { return rulesBlockHost(snapshot_.rules, host); }

void StoreRuleAccess::take(Snapshot snapshot)
{
    snapshot_ = std::move(snapshot);
    emit changed();
}

void StoreRuleAccess::reload()
{
    std::weak_ptr<bool> alive = alive_;
    store_.perform<Snapshot>(
        [](FilterRuleStore& store) {
            return Snapshot{store.load(), QFileInfo(store.folder()).isDir()};
        },
        [this, alive](Snapshot snapshot) {
            if (alive.lock()) take(std::move(snapshot));
        });
}

void StoreRuleAccess::toggle(std::function<RuleSaveResult(FilterRuleStore&)> work,
                             std::function<void(RuleSaveResult)> done)
{
    struct Outcome {
        RuleSaveResult result;
        Snapshot snapshot;
    };
    std::weak_ptr<bool> alive = alive_;
    store_.perform<Outcome>(
        [work = std::move(work)](FilterRuleStore& store) {
            Outcome outcome;
            outcome.result = work(store);
            outcome.snapshot = Snapshot{store.load(), QFileInfo(store.folder()).isDir()};
            return outcome;
        },
        [this, alive, done = std::move(done)](Outcome outcome) {
            if (!alive.lock()) return;
            take(std::move(outcome.snapshot));
            if (done) done(outcome.result);
        });
}

void StoreRuleAccess::toggleApp(const QString& appName, std::function<void(RuleSaveResult)> done)
{
    toggle([appName](FilterRuleStore& store) { return store.toggleAppBlock(appName); }, std::move(done));
}

void StoreRuleAccess::toggleHost(const QString& host, std::function<void(RuleSaveResult)> done)
{
    toggle([host](FilterRuleStore& store) { return store.toggleHostBlock(host); }, std::move(done));
}

QString ruleAppNameForExecutable(const QString& executablePath)
{
    QString p = executablePath;
    if (p.endsWith(QStringLiteral(" (deleted)"))) p.chop(10);
    const qsizetype bundle = p.indexOf(QLatin1String(".app/"));
    if (bundle >= 0) p = p.left(bundle);
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    const qsizetype slash = p.lastIndexOf(u'/');
    return slash < 0 ? p : p.mid(slash + 1);
}

ProcessExecutable procExecutableOf(qint32 pid)
{
    ProcessExecutable out;
    if (pid <= 0) return out;
    const QString base = QStringLiteral("/proc/%1/").arg(pid);
    QFile stat(base + QStringLiteral("stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        if (close >= 0) {
            const QList<QByteArray> fields = text.mid(close + 2).split(' ');
            // Field 22 (starttime) is the 20th after the command name.
            if (fields.size() > 19) out.startTime = fields[19].toULongLong();
        }
    }
    const QString target = QFile::symLinkTarget(base + QStringLiteral("exe"));
    if (!target.isEmpty()) out.path = target;
    return out;
}

// ---- Row actions ----

void SystemRowActions::copyText(const QString& text)
{
    if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void SystemRowActions::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

bool SystemRowActions::startDetached(const QStringList& argv)
{
    if (argv.isEmpty()) return false;
    return startDetachedProgram(argv.front(), argv.mid(1));
}

bool SystemRowActions::terminalAvailable() const
{
    return QFileInfo(QStringLiteral("/usr/bin/x-terminal-emulator")).isExecutable();
}

NetworkScreenServices NetworkScreenServices::system()
{
    static SystemRowActions actions;
    NetworkScreenServices services;
    auto source = std::make_shared<StoreNetworkSource>(NetworkStore::existing(), &NetworkBaseline::shared());
    auto rules = std::make_shared<StoreRuleAccess>(FilterRuleStore::shared());
    services.source = source.get();
    services.rules = rules.get();
    services.owned = {source, rules};
    services.executableOf = procExecutableOf;
    services.actions = &actions;
    services.hostFirewall = [] { return systemHostFirewall().read(); };
    return services;
}

}  // namespace tc
