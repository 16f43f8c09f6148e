#pragma once

// Fakes of the settings window's services: the notification service and keyring answer when told to, the
// firewall keeps its rules in memory and counts its loads.

#include "ui/screens/settings/settings_services.h"

#include <deque>
#include <vector>

namespace tc::test {

class FakeSettingsNotifications final : public SettingsNotifications {
public:
    void isAuthorized(std::function<void(bool)> done) override
    {
        ++authorizationQueries;
        if (answerAtOnce)
            done(authorized);
        else
            pendingAnswers.push_back(std::move(done));
    }
    void requestAuthorization(std::function<void()> done) override
    {
        ++authorizationRequests;
        done();
    }
    void post(const QString& title, const QString& body, const QString& identifier) override
    {
        events.push_back(QStringLiteral("post:") + title + QStringLiteral("|") + body + QStringLiteral("|") +
                         identifier);
    }
    void sendCompanion(const QString& title, const QString& body) override
    {
        events.push_back(QStringLiteral("companion:") + title + QStringLiteral("|") + body);
    }
    void readToken(std::function<void(std::optional<QString>)> done) override { done(storedToken); }
    void writeToken(const QString& token, std::function<void(bool)> done) override
    {
        writes.push_back(token);
        pendingWrites.push_back([this, token, done = std::move(done)] {
            if (failWrites) {
                done(false);
                return;
            }
            storedToken = token.isEmpty() ? std::nullopt : std::optional<QString>(token);
            done(true);
        });
    }
    // Answers the oldest token write.
    bool finishWrite()
    {
        if (pendingWrites.empty()) return false;
        auto next = std::move(pendingWrites.front());
        pendingWrites.pop_front();
        next();
        return true;
    }
    void answer(bool value)
    {
        auto pending = std::move(pendingAnswers);
        pendingAnswers.clear();
        for (auto& done : pending) done(value);
    }

    bool authorized = true;
    bool answerAtOnce = true;
    bool failWrites = false;
    int authorizationQueries = 0;
    int authorizationRequests = 0;
    std::vector<std::function<void(bool)>> pendingAnswers;
    std::optional<QString> storedToken;
    std::vector<QString> writes;  // every token write asked for, in order
    std::deque<std::function<void()>> pendingWrites;
    std::vector<QString> events;  // posts and companion sends in order
};

class FakeSettingsFirewall final : public SettingsFirewall {
public:
    FirewallStatus status() const override { return status_; }
    void setStatus(FirewallStatus s)
    {
        status_ = std::move(s);
        emit statusChanged();
    }
    QString interactiveRefusal() const override { return refusal; }
    void setInteractiveRefusal(const QString& why)
    {
        refusal = why;
        emit statusChanged();
    }
    QString refusal;
    void enable() override
    {
        calls.push_back(QStringLiteral("enable"));
        setStatus({FirewallStatus::Kind::activating, {}});
    }
    void disable() override
    {
        calls.push_back(QStringLiteral("disable"));
        setStatus({FirewallStatus::Kind::disabled, {}});
    }
    void setInteractive(bool on) override
    {
        calls.push_back(on ? QStringLiteral("interactive:on") : QStringLiteral("interactive:off"));
    }
    bool openSecuritySettings() override
    {
        calls.push_back(QStringLiteral("openSecuritySettings"));
        return false;
    }
    void loadRules(std::function<void(std::vector<FilterRule>)> done) override
    {
        ++loads;
        done(rules);
    }
    void addRule(const FilterRule& rule, std::function<void(RuleSaveResult)> done) override
    {
        if (!installed) {
            done({RuleSaveResult::Status::notInstalled, LookedUpText::verbatim(QStringLiteral("no rules folder"))});
            return;
        }
        rules.push_back(rule);
        done({});
    }
    void removeRule(const QUuid& id, std::function<void(RuleSaveResult)> done) override
    {
        std::erase_if(rules, [&](const FilterRule& r) { return r.id == id; });
        done({});
    }

    std::vector<FilterRule> rules;
    bool installed = true;
    int loads = 0;
    std::vector<QString> calls;

private:
    FirewallStatus status_;
};

}  // namespace tc::test
