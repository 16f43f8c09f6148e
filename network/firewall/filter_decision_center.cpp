#include "network/firewall/filter_decision_center.h"

#include "core/format.h"
#include "core/l10n.h"
#include "network/firewall/filter_rule_store.h"
#include "platform/clock.h"

#include <QPointer>

namespace tc {

DecisionPrompt::~DecisionPrompt() = default;

FilterDecisionCenter::FilterDecisionCenter(DecisionChannel& channel, DecisionPrompt& prompt, RuleWriter writer,
                                           const Clock& clock, QObject* parent)
    : QObject(parent), channel_(channel), prompt_(prompt), writer_(std::move(writer)), clock_(clock)
{}

FilterDecisionCenter::~FilterDecisionCenter()
{
    if (connection_) channel_.close(connection_);
}

RuleWriter FilterDecisionCenter::storeWriter(FilterRuleStore& store)
{
    return [&store](const FilterRule& rule, std::function<void()> done) {
        store.perform<RuleSaveResult>([rule](FilterRuleStore& s) { return s.add(rule); },
                                      [done = std::move(done)](RuleSaveResult) {
                                          if (done) done();
                                      });
    };
}

void FilterDecisionCenter::start()
{
    if (running_) return;
    if (connection_) channel_.close(connection_);
    running_ = true;
    setRefusal({});
    connection_ = channel_.connect(this);
}

void FilterDecisionCenter::stop()
{
    if (connection_) channel_.close(connection_);
    connection_ = 0;
    running_ = false;
    setRefusal({});
}

void FilterDecisionCenter::registrationRefused(quint64 connection, const QString& why)
{
    if (connection != connection_) return;
    running_ = false;
    setRefusal(why.isEmpty() ? QStringLiteral("the registration was not confirmed") : why);
}

void FilterDecisionCenter::setRefusal(const QString& why)
{
    if (why == refusal_) return;
    refusal_ = why;
    emit refusalChanged();
}

void FilterDecisionCenter::connectionEnded(quint64 connection)
{
    // The end of an older connection never touches the state of a newer one.
    if (connection != connection_) return;
    running_ = false;
}

QString FilterDecisionCenter::destinationText(const std::optional<QString>& host, qint64 port)
{
    QString text = host ? *host : QStringLiteral("?");
    if (port > 0) text += QLatin1Char(':') + QString::number(port);
    return text;
}

DecisionPromptTexts FilterDecisionCenter::promptTexts(const std::optional<QString>& app,
                                                      const std::optional<QString>& host, qint64 port)
{
    const QString appText = app ? *app : L10n::string(QStringLiteral("firewall.prompt.unknownApp"));
    return {L10n::string(QStringLiteral("firewall.prompt.title")),
            L10n::format(QStringLiteral("firewall.prompt.body"),
                         {L10n::arg(appText), L10n::arg(destinationText(host, port))}),
            L10n::string(QStringLiteral("firewall.prompt.allowOnce")),
            L10n::string(QStringLiteral("firewall.prompt.allowAlways")),
            L10n::string(QStringLiteral("firewall.prompt.blockAlways"))};
}

void FilterDecisionCenter::questionArrived(quint64 connection, const FilterQuestion& question)
{
    if (connection != connection_ || !running_) {
        channel_.reply(connection, question.id, true);  // like a filter that is not waiting: let it through
        return;
    }
    QPointer<FilterDecisionCenter> self(this);
    prompt_.ask(promptTexts(question.appName, question.host, question.port), [self, connection, question](int button) {
        if (!self) return;
        const bool allowed = button == 0 || button == 1;
        const bool remember = button == 1 || button == 2;
        auto reply = [self, connection, id = question.id, allowed] {
            if (self) self->channel_.reply(connection, id, allowed);
        };
        FilterRule rule =
            FilterRule::make(allowed ? FilterRule::Action::allow : FilterRule::Action::block, question.appName,
                             question.host, fmt::toReferenceSeconds(self->clock_.now()));
        if (remember && rule.hasCondition() && self->writer_) {
            self->writer_(rule, reply);  // the rule is written before the reply
            return;
        }
        reply();
    });
}

}  // namespace tc
