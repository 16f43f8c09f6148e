#pragma once

// Answers the filter's questions about flows that no rule covers, from a three-button prompt: allow once,
// allow always, block always. The always answers are written as rules (through the rule store's queue)
// before the reply is sent. Closing the prompt without a choice blocks the flow once and writes nothing;
// an always answer for a question with neither application nor host writes nothing either.
//
// Main thread only. Questions of a connection other than the current one are refused at once. A registration the
// filter refused (the user did not confirm it at the password prompt) is kept as the refusal until the next start
// or stop, for the firewall screen to show.

#include "network/firewall/decision_channel.h"
#include "network/firewall/filter_rule.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tc {

class Clock;
class FilterRuleStore;
struct RuleSaveResult;

struct DecisionPromptTexts {
    QString title;
    QString body;
    QString allowOnce;
    QString allowAlways;
    QString blockAlways;
};

// Shows one prompt per question without blocking the event loop and calls `done` once with the button
// chosen: 0 allow once, 1 allow always, 2 block always, -1 closed without a choice.
class DecisionPrompt {
public:
    virtual ~DecisionPrompt();
    virtual void ask(const DecisionPromptTexts& texts, std::function<void(int button)> done) = 0;
};

// Writes an always-answer's rule; `done` runs on the main thread after the write.
using RuleWriter = std::function<void(const FilterRule& rule, std::function<void()> done)>;

class FilterDecisionCenter : public QObject, public DecisionChannelListener {
    Q_OBJECT
public:
    FilterDecisionCenter(DecisionChannel& channel, DecisionPrompt& prompt, RuleWriter writer, const Clock& clock,
                         QObject* parent = nullptr);
    ~FilterDecisionCenter() override;

    // A writer that appends through the store's serial queue.
    static RuleWriter storeWriter(FilterRuleStore& store);

    // Connects and registers; does nothing while running. A dead connection still held is closed first.
    void start();
    // Closes the connection.
    void stop();
    bool isRunning() const { return running_; }

    // The texts of the prompt for a question: the application (or "firewall.prompt.unknownApp"), and the
    // host (or "?") followed by ":" and the port when it is above 0.
    static DecisionPromptTexts promptTexts(const std::optional<QString>& app, const std::optional<QString>& host,
                                           qint64 port);
    static QString destinationText(const std::optional<QString>& host, qint64 port);

    void questionArrived(quint64 connection, const FilterQuestion& question) override;
    void connectionEnded(quint64 connection) override;
    void registrationRefused(quint64 connection, const QString& why) override;

    // Why the filter refused the current registration (the user did not confirm it); empty when it did not.
    QString refusal() const { return refusal_; }

signals:
    // The refusal of the current registration changed (set, or cleared by a new start or a stop).
    void refusalChanged();

private:
    void setRefusal(const QString& why);

    DecisionChannel& channel_;
    DecisionPrompt& prompt_;
    RuleWriter writer_;
    const Clock& clock_;
    quint64 connection_ = 0;  // 0: none
    bool running_ = false;
    QString refusal_;
};

}  // namespace tc
