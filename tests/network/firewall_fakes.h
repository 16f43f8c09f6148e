#pragma once

// Fakes of the firewall's system interfaces: they record every call and the test answers them.

#include "network/firewall/decision_channel.h"
#include "network/firewall/filter_activation.h"

#include <optional>
#include <vector>

namespace tc {

// Records every call; the test answers them.
class FakeFilterActivation : public FilterActivation {
public:
    struct Submission {
        ExtensionRequestKind kind;
        QString bundleIdentifier;
        FilterActivationDelegate* delegate;
    };
    void submit(ExtensionRequestKind kind, const QString& bundleIdentifier, FilterActivationDelegate* delegate) override
    {
        submissions.push_back({kind, bundleIdentifier, delegate});
    }
    void loadConfiguration(std::function<void(FilterConfiguration, std::optional<LookedUpText>)> done) override
    {
        done(configuration, loadError);
    }
    void saveConfiguration(const FilterConfiguration& c, std::function<void(std::optional<LookedUpText>)> done) override
    {
        saves.push_back(c);
        if (!saveError) configuration = c;
        done(saveError);
    }

    std::vector<Submission> submissions;
    std::vector<FilterConfiguration> saves;
    FilterConfiguration configuration;
    std::optional<LookedUpText> loadError;
    std::optional<LookedUpText> saveError;
};

class FakeDecisionChannel : public DecisionChannel {
public:
    struct Reply {
        quint64 connection;
        quint64 question;
        bool allow;
        bool operator==(const Reply&) const = default;
    };
    quint64 connect(DecisionChannelListener* l) override
    {
        listener = l;
        connections.push_back(++next);
        return next;
    }
    void close(quint64 connection) override { closed.push_back(connection); }
    void reply(quint64 connection, quint64 question, bool allow) override
    {
        replies.push_back({connection, question, allow});
    }

    DecisionChannelListener* listener = nullptr;
    quint64 next = 0;
    std::vector<quint64> connections;
    std::vector<quint64> closed;
    std::vector<Reply> replies;
};

}  // namespace tc
