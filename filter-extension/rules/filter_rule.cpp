#include "filter-extension/rules/filter_rule.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tc::filter {

namespace {

bool present(const std::optional<QString>& s) { return s && !s->isEmpty(); }

// Optional text: missing or null is absent; any other non-string is a bad rule.
bool readOptionalText(const QJsonObject& o, const char* key, std::optional<QString>& out)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    out = v.toString();
    return true;
}

std::optional<FilterRule> decodeRule(const QJsonValue& value)
{
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    FilterRule rule;
    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString() || id.toString().size() != 36) return std::nullopt;
    rule.id = QUuid::fromString(id.toString());
    if (rule.id.isNull() && id.toString() != QLatin1String("00000000-0000-0000-0000-000000000000")) return std::nullopt;

    const QJsonValue action = o.value(QLatin1String("action"));
    if (action == QJsonValue(QStringLiteral("allow")))
        rule.action = FilterRule::Action::allow;
    else if (action == QJsonValue(QStringLiteral("block")))
        rule.action = FilterRule::Action::block;
    else
        return std::nullopt;

    if (!readOptionalText(o, "appName", rule.appName) || !readOptionalText(o, "appBundleID", rule.appBundleID) ||
        !readOptionalText(o, "host", rule.host) || !readOptionalText(o, "note", rule.note))
        return std::nullopt;

    const QJsonValue port = o.value(QLatin1String("port"));
    if (!port.isUndefined() && !port.isNull()) {
        if (!port.isDouble()) return std::nullopt;
        const double d = port.toDouble();
        const qint64 whole = port.toInteger(0);
        if (!std::isfinite(d) || d != std::trunc(d) || double(whole) != d) return std::nullopt;
        rule.port = whole;
    }

    const QJsonValue created = o.value(QLatin1String("createdAt"));
    if (!created.isDouble() || !std::isfinite(created.toDouble())) return std::nullopt;
    rule.createdAt = created.toDouble();
    return rule;
}

}  // namespace

bool FilterRule::hasCondition() const
{
    return present(appName) || present(appBundleID) || (host && !canonicalHost(*host).isEmpty()) || port.has_value();
}

QString FilterRule::summary() const
{
    QStringList parts;
    if (present(appName))
        parts << *appName;
    else if (present(appBundleID))
        parts << *appBundleID;
    if (present(host)) parts << QStringLiteral("\u2192 ") + *host;
    if (port) parts << QStringLiteral(":") + QString::number(*port);
    return parts.isEmpty() ? QStringLiteral("(empty rule)") : parts.join(QLatin1Char(' '));
}

QString filterActionName(FilterRule::Action action)
{
    return action == FilterRule::Action::allow ? QStringLiteral("allow") : QStringLiteral("block");
}

QString canonicalText(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

QString canonicalHost(const QString& host)
{
    QString h = canonicalText(host).toLower();
    if (h.endsWith(QLatin1Char('.'))) h.chop(1);
    return h;
}

QString foldedProgramName(const QString& name)
{
    const QString text = canonicalText(name);
    QString folded;
    folded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            folded += QChar(QChar::highSurrogate(f));
            folded += QChar(QChar::lowSurrogate(f));
        } else {
            folded += QChar(char16_t(f));
        }
    }
    return folded;
}

namespace {
bool hostMatches(const QString& want, const QString& host)
{
    const QString got = canonicalHost(host);
    return got == want || got.endsWith(QLatin1Char('.') + want);
}
}  // namespace

bool namesProgram(const FilterRule& rule) { return present(rule.appName); }

bool conditionsApartFromProgramHold(const FilterRule& rule, const FlowDescription& flow)
{
    if (!rule.hasCondition()) return false;
    if (present(rule.appBundleID) && !(flow.bundleID && *flow.bundleID == *rule.appBundleID)) return false;
    if (rule.host) {
        const QString want = canonicalHost(*rule.host);
        if (!want.isEmpty()) {
            bool any = flow.host && hostMatches(want, *flow.host);
            for (qsizetype i = 0; !any && i < flow.hostAliases.size(); ++i)
                any = hostMatches(want, flow.hostAliases[i]);
            if (!any) return false;
        }
    }
    if (rule.port && !(flow.port && *flow.port == *rule.port)) return false;
    return true;
}

bool programConditionHolds(const FilterRule& rule, const std::optional<QString>& appName)
{
    if (!namesProgram(rule)) return true;
    return appName && foldedProgramName(*appName).contains(foldedProgramName(*rule.appName));
}

bool ruleMatches(const FilterRule& rule, const FlowDescription& flow)
{
    return conditionsApartFromProgramHold(rule, flow) && programConditionHolds(rule, flow.appName);
}

std::optional<std::size_t> firstMatch(const std::vector<FilterRule>& rules, const FlowDescription& flow)
{
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (ruleMatches(rules[i], flow)) return i;
    return std::nullopt;
}

RulesDecodeResult decodeRules(const QByteArray& json)
{
    RulesDecodeResult result;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        result.unreadable = true;
        return result;
    }
    for (const QJsonValue& v : doc.array()) {
        if (auto rule = decodeRule(v))
            result.rules.push_back(std::move(*rule));
        else
            ++result.skipped;
    }
    return result;
}

namespace {

bool sameEffect(const FilterRule& a, const FilterRule& b)
{
    return a.action == b.action && a.appName == b.appName && a.appBundleID == b.appBundleID && a.host == b.host &&
           a.port == b.port;
}

}  // namespace

bool onlyTightens(const std::vector<FilterRule>& before, const std::vector<FilterRule>& after)
{
    // Walks `after`, matching each rule to the next rule of `before` that has the same effect, past allow rules
    // only (they may go); a rule with no such match must be a new block. Whatever is found is such an edit, so
    // a true answer is never wrong (a tightening change found otherwise only costs the user a prompt).
    std::size_t i = 0;
    for (const FilterRule& rule : after) {
        std::size_t k = i;
        while (k < before.size() && !sameEffect(before[k], rule) && before[k].action == FilterRule::Action::allow) ++k;
        if (k < before.size() && sameEffect(before[k], rule)) {
            i = k + 1;
        } else if (rule.action != FilterRule::Action::block) {
            return false;
        }
    }
    for (; i < before.size(); ++i)
        if (before[i].action == FilterRule::Action::block) return false;
    return true;
}

}  // namespace tc::filter
