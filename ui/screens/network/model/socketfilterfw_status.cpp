#include "ui/screens/network/model/socketfilterfw_status.h"

#include "core/l10n.h"

#include <QStringList>

namespace tc {

namespace {

QString withoutSpacesAndTabs(const QString& text)
{
    int start = 0;
    int end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t')) ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t')) --end;
    return text.mid(start, end - start);
}

bool isWholeDecimalText(const QString& text)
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

std::vector<FirewallAppRule> parseFirewallAppList(const QString& output)
{
    const QStringList lines = output.split(u'\n');
    std::vector<FirewallAppRule> rules;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = withoutSpacesAndTabs(lines[i]);
        const int at = line.indexOf(QStringLiteral(":   "));
        if (at < 0) continue;
        if (!isWholeDecimalText(line.left(at))) continue;
        FirewallAppRule rule;
        rule.path = withoutSpacesAndTabs(line.mid(at + 4));
        rule.isAllowed = i + 1 < lines.size() ? lines[i + 1].toLower().contains(QStringLiteral("allow")) : true;
        rule.name = rule.path.split(u'/').last();
        rules.push_back(rule);
    }
    return rules;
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

}  // namespace tc
