#include "ui/screens/network/model/firewall_status.h"

#include "core/l10n.h"

#include <QStringList>

namespace tc {

namespace {

QString trimSpacesAndTabs(const QString& text)
{
    int start = 0;
    int end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t')) ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.mid(start, end - start);
}

bool isWholeDecimal(const QString& text)
{
    if (text.isEmpty()) return false;
    const int start = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (start == text.size()) return false;
    for (int i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return false;
    bool ok = false;
    text.toLongLong(&ok, 10);
    return ok;
}

}  // namespace

QString FirewallAppRule::displayName() const
{
    const QString last = path.split(u'/').last();
    return last.endsWith(QStringLiteral(".app")) ? last.left(last.size() - 4) : last;
}

std::vector<FirewallAppRule> parseFirewallAppList(const QString& output)
{
    const QStringList lines = output.split(u'\n');
    std::vector<FirewallAppRule> rules;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = trimSpacesAndTabs(lines[i]);
        const int at = line.indexOf(QStringLiteral(":   "));
        if (at < 0) continue;
        if (!isWholeDecimal(line.left(at))) continue;
        FirewallAppRule rule;
        rule.path = trimSpacesAndTabs(line.mid(at + 4));
        rule.isAllowed = i + 1 < lines.size() ? lines[i + 1].toLower().contains(QStringLiteral("allow")) : true;
        rule.name = rule.path.split(u'/').last();
        rules.push_back(rule);
    }
    return rules;
}

const std::vector<QString>& firewallCommands()
{
    static const std::vector<QString> commands{
        QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw --getglobalstate 2>/dev/null"),
        QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw --getstealthmode 2>/dev/null"),
        QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw --getblockall 2>/dev/null"),
        QStringLiteral("/usr/libexec/ApplicationFirewall/socketfilterfw --listapps 2>/dev/null"),
    };
    return commands;
}

FirewallOutputs runFirewallRead(const FirewallCommandRunner& runner)
{
    FirewallOutputs out;
    if (!runner) return out;
    const auto& commands = firewallCommands();
    out.globalState = runner(commands[0]);
    out.stealthMode = runner(commands[1]);
    out.blockAll = runner(commands[2]);
    out.appList = runner(commands[3]);
    return out;
}

void applyFirewallOutputs(FirewallState& state, const FirewallOutputs& outputs)
{
    // Step 1.
    if (!outputs.globalState) {
        state.enabled.reset();
        state.statusText = L10n::string(QStringLiteral("network.firewall.statusUnknown"));
    } else {
        const QString lower = outputs.globalState->toLower();
        if (lower.contains(QStringLiteral("enabled"))) {
            state.enabled = true;
            state.statusText = L10n::string(QStringLiteral("network.firewall.blocking"));
        } else if (lower.contains(QStringLiteral("disabled"))) {
            state.enabled = false;
            state.statusText = L10n::string(QStringLiteral("network.firewall.notBlocking"));
        }
    }
    // Steps 2 and 3: only a definite word changes the field.
    const auto definite = [](const std::optional<QString>& output, bool& field) {
        if (!output) return;
        const QString lower = output->toLower();
        if (lower.contains(QStringLiteral("enabled")))
            field = true;
        else if (lower.contains(QStringLiteral("disabled")))
            field = false;
    };
    definite(outputs.stealthMode, state.stealthMode);
    definite(outputs.blockAll, state.blockAll);
    // Step 4.
    if (outputs.appList) state.appRules = parseFirewallAppList(*outputs.appList);
    state.readFinished = true;
}

void applyHostFirewall(FirewallState& state, const HostFirewallState& host)
{
    state.hostReading = true;
    switch (host.state) {
    case FeatureState::active: state.enabled = true; break;
    case FeatureState::inactive: state.enabled = false; break;
    case FeatureState::unknown: state.enabled.reset(); break;
    }
    state.statusText = host.note;
    state.filterRunning = host.ownFilterRunning;
    state.readFinished = true;
}

std::vector<FirewallAppRule> filterAppRules(const std::vector<FilterRule>& rules)
{
    std::vector<FirewallAppRule> rows;
    for (const FilterRule& rule : rules) {
        const bool forHost = (rule.host && !rule.host->isEmpty()) || rule.port;
        const std::optional<QString> name = rule.appName && !rule.appName->isEmpty() ? rule.appName : rule.appBundleID;
        if (forHost || !name || name->isEmpty()) continue;
        FirewallAppRule row;
        row.name = *name;
        row.path = *name;
        row.isAllowed = rule.action == FilterRule::Action::allow;
        rows.push_back(row);
    }
    return rows;
}

QString firewallAppsPlaceholder(const FirewallState& state)
{
    if (!state.hostReading || !state.appRules.empty()) return {};
    if (state.filterRunning != true) return L10n::string(QStringLiteral("network.firewall.filterOff"));
    return L10n::string(QStringLiteral("network.firewall.noAppRules"));
}

QString firewallBadgeKey(const FirewallState& state)
{
    if (state.enabled) return *state.enabled ? QStringLiteral("status.enabled") : QStringLiteral("status.disabled");
    return state.readFinished ? QStringLiteral("domain.status.unknown") : QStringLiteral("status.loading");
}

QString firewallSentence(const FirewallState& state)
{
    if (!state.statusText.isEmpty()) return state.statusText;
    if (state.readFinished) return L10n::string(QStringLiteral("network.firewall.statusUnknown"));
    return L10n::string(QStringLiteral("network.blockAllIncoming"));
}

}  // namespace tc
